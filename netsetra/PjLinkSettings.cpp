/*
 * Stores the PJLink list under its own key: a count, one Setting<i> subkey per entry holding name,
 * host, port and password, and the name of the active entry on the store key itself.
 * pjLinkSettingsIn and putPjLinkSettings convert between a hive snapshot and a vector.
 * readPjLinkSettings and writePjLinkSettings wrap them in a snapshot read or a locked update of
 * the current user's hive. Writing rebuilds the whole key, so vector order becomes key order.
 * readPasswordFile checks a password taken from the first line of a file.
 */
#include "netsetra/PjLinkSettings.h"

#include <algorithm>
#include <fstream>

#include "netsetra/DevSettingStore.h"
#include "platform/fs/NoCase.h"
#include "platform/registry/Registry.h"

namespace lanterra::devset {

namespace {

constexpr std::string_view kCount = "SettingCount";
// The name of the active PJLink setting, if one is.
constexpr std::string_view kActive = "Active";
constexpr std::string_view kName = "Name", kHost = "Host", kPort = "Port", kPassword = "Password";
constexpr uint32_t kHighestPort = 65535;
// Room for a value read back: names, host names and passwords are short.
constexpr size_t kTextRoom = 1024;

}  // namespace

std::vector<PjLinkSetting> pjLinkSettingsIn(const reg::Hive& hive) {
    std::vector<PjLinkSetting> out;
    const reg::Key* store = hive.root.find(kPjLinkStoreKey);
    if (store == nullptr) return out;
    const std::string active = textValue(*store, kActive, kTextRoom).value_or("");
    // Capping the count keeps a large stored value from driving the loop past the list's limit.
    const uint32_t count =
        std::min<uint32_t>(dwordValue(*store, kCount).value_or(0), kPjLinkMaxSettings);
    for (uint32_t i = 0; i < count; ++i) {
        const reg::Key* key = store->child(settingKeyName(int(i)));
        if (key == nullptr) continue;  // a hole left by hand is skipped
        PjLinkSetting s;
        s.name = textValue(*key, kName, kTextRoom).value_or("");
        s.host = textValue(*key, kHost, kTextRoom).value_or("");
        const uint32_t port = dwordValue(*key, kPort).value_or(kPjLinkDefaultPort);
        // Port 0 or anything above 65535 falls back to the default, so a stored 70000 reads as
        // kPjLinkDefaultPort.
        s.port = port >= 1 && port <= kHighestPort ? int(port) : kPjLinkDefaultPort;
        s.password = textValue(*key, kPassword, kTextRoom).value_or("");
        // A password that is too long is dropped to empty rather than cut.
        if (s.password.size() > kPjLinkMaxPassword) s.password.clear();
        // The match ignores case, and every entry that carries the active name is marked active.
        s.active = !active.empty() && fs::equalsNoCase(active, s.name);
        // Entries without a host are left out, so positions in the result need not match key
        // numbers.
        if (!s.host.empty()) out.push_back(std::move(s));
    }
    return out;
}

void putPjLinkSettings(reg::Hive& hive, const std::vector<PjLinkSetting>& settings) {
    hive.root.remove(kPjLinkStoreKey);
    reg::Key& store = hive.root.create(kPjLinkStoreKey);
    store.set(reg::Value::dword(std::string(kCount), uint32_t(settings.size())));
    for (size_t i = 0; i < settings.size(); ++i) {
        reg::Key& key = store.create(settingKeyName(int(i)));
        const PjLinkSetting& s = settings[i];
        key.set(reg::Value::string(std::string(kName), s.name));
        key.set(reg::Value::string(std::string(kHost), s.host));
        key.set(reg::Value::dword(std::string(kPort), uint32_t(s.port)));
        key.set(reg::Value::string(std::string(kPassword), s.password));
        // Each active entry overwrites Active, so the last one wins. With no active entry, no
        // Active value exists, since the key was just recreated.
        if (s.active) store.set(reg::Value::string(std::string(kActive), s.name));
    }
}

std::optional<std::vector<PjLinkSetting>> readPjLinkSettings(std::string& error) {
    reg::Hive hive;
    if (!readStoreHive(hive, error)) return std::nullopt;
    return pjLinkSettingsIn(hive);
}

bool writePjLinkSettings(const std::vector<PjLinkSetting>& settings, std::string& error) {
    // The size is checked before the hive is touched, so an oversized list is never written in
    // part.
    if (settings.size() > kPjLinkMaxSettings) {
        error = "the PJLink list is full (" + std::to_string(kPjLinkMaxSettings) + " settings)";
        return false;
    }
    reg::Registry registry = settingsRegistry();
    const reg::Status status = registry.update([&](reg::Hive& hive) {
        putPjLinkSettings(hive, settings);
        return true;
    });
    if (status == reg::Status::Ok) return true;
    error = storeError(registry, status, true);
    return false;
}

std::optional<PjLinkSetting> findPjLinkSetting(const std::vector<PjLinkSetting>& settings,
                                               const std::string& name) {
    for (const auto& s : settings)
        if (fs::equalsNoCase(s.name, name)) return s;
    return std::nullopt;
}

std::optional<std::string> readPasswordFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) {
        error = "the password file \"" + path + "\" cannot be read, or is empty";
        return std::nullopt;
    }
    // Dropping the carriage return lets a file with CRLF line ends give the same password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only bytes 0x21 to 0x7E pass, so spaces, tabs and non-ASCII bytes are rejected.
    const bool printable =
        std::all_of(line.begin(), line.end(), [](unsigned char c) { return c > ' ' && c < 0x7F; });
    if (line.empty() || line.size() > kPjLinkMaxPassword || !printable) {
        error = "the password file \"" + path + "\": its first line must be the password, 1 to " +
                std::to_string(kPjLinkMaxPassword) + " characters without blanks";
        return std::nullopt;
    }
    return line;
}

}  // namespace lanterra::devset
