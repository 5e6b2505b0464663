#include "netsetra/DevSettingStore.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "platform/fs/NoCase.h"

namespace lanterra::devset {

namespace {

constexpr uint32_t kDefaultSpeed = 38400;
constexpr uint32_t kDefaultPort = 7142;
// Read buffers of the values that the shared applications use; LanAddress is
// read through a buffer one byte larger than its field.
constexpr size_t kNameBuffer = 257;
constexpr size_t kAddressBuffer = 32;

// Copies text into a fixed field, always terminated, cut to the field.
template <size_t N>
void copyText(char (&field)[N], std::string_view text) {
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

uint8_t lowByte(std::optional<uint32_t> v, uint8_t fallback) {
    return v ? static_cast<uint8_t>(*v & 0xFFu) : fallback;
}

// REG_SZ of the whole field, terminator and tail included.
template <size_t N>
reg::Value wholeField(std::string name, const char (&field)[N]) {
    reg::Value v;
    v.name = std::move(name);
    v.type = reg::ValueType::Sz;
    v.data.assign(reinterpret_cast<const uint8_t*>(field),
                  reinterpret_cast<const uint8_t*>(field) + N);
    return v;
}

}  // namespace

std::string settingKeyName(int index) {
    return std::string(kSettingPrefix) + std::to_string(index);
}

const reg::Key* storeKey(const reg::Hive& hive) {
    return hive.root.find(kStoreKey);
}

std::optional<uint32_t> dwordValue(const reg::Key& key, std::string_view name) {
    const reg::Value* v = key.value(name);
    if (!v || v->type != reg::ValueType::Dword || v->data.size() != 4) return std::nullopt;
    return v->asDword();
}

std::optional<std::string> textValue(const reg::Key& key, std::string_view name,
                                     size_t bufferSize) {
    const reg::Value* v = key.value(name);
    if (!v || v->type != reg::ValueType::Sz) return std::nullopt;
    std::string text = v->asString();
    if (text.size() > bufferSize - 1) text.resize(bufferSize - 1);
    return text;
}

int32_t settingCount(const reg::Key& store) {
    return static_cast<int32_t>(dwordValue(store, "SettingCount").value_or(0));
}

void readSetting(const reg::Key& key, DeviceSetting& out) {
    std::memset(&out, 0, sizeof out);
    copyText(out.SettingName, textValue(key, "SettingName", kNameBuffer).value_or("SettingName"));
    out.SelectDevice = lowByte(dwordValue(key, "SelectDevice"), 0);
    out.CommPort = lowByte(dwordValue(key, "CommPort"), 0);
    out.HistCommPort = lowByte(dwordValue(key, "HistCommPort"), 0);
    out.HistSpeed = dwordValue(key, "HistSpeed").value_or(kDefaultSpeed);
    out.LanType = lowByte(dwordValue(key, "LanType"), 0);
    // The 32-byte read buffer could carry one byte more than the field holds;
    // copyText keeps the field terminated instead of spilling into HostName.
    copyText(out.LanAddress, textValue(key, "LanAddress", kAddressBuffer).value_or("..."));
    copyText(out.HostName, textValue(key, "HostName", kNameBuffer).value_or(""));
    out.LanPortNo = dwordValue(key, "LanPortNo").value_or(kDefaultPort);
    out.AutoSearch = lowByte(dwordValue(key, "AutoSearch"), 0);
    out.Current = lowByte(dwordValue(key, "Current"), 0);
}

void writeSetting(reg::Key& key, const DeviceSetting& s) {
    // A name that fills its whole field without a terminator is stored cut to
    // 256 characters, so that it still reads back through the 257-byte buffer.
    const size_t nameLength = strnlen(s.SettingName, sizeof s.SettingName - 1);
    key.set(reg::Value::string("SettingName", std::string_view(s.SettingName, nameLength)));
    key.set(reg::Value::dword("SelectDevice", s.SelectDevice));
    key.set(reg::Value::dword("CommPort", s.CommPort));
    key.set(reg::Value::dword("HistCommPort", s.HistCommPort));
    key.set(reg::Value::dword("HistSpeed", s.HistSpeed));
    key.set(reg::Value::dword("LanType", s.LanType));
    key.set(wholeField("LanAddress", s.LanAddress));
    key.set(wholeField("HostName", s.HostName));
    key.set(reg::Value::dword("LanPortNo", s.LanPortNo));
    key.set(reg::Value::dword("AutoSearch", s.AutoSearch));
    key.set(reg::Value::dword("Current", s.Current));
}

std::optional<long long> settingKeyNumber(std::string_view name) {
    if (!fs::startsWithNoCase(name, kSettingPrefix)) return std::nullopt;
    // The number is read the way atoi reads it: blanks, a sign, digits, and
    // whatever follows ignored; no digits at all is 0.
    std::string_view rest = name.substr(kSettingPrefix.size());
    size_t i = 0;
    while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i]))) ++i;
    bool negative = false;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) negative = rest[i++] == '-';
    long long number = 0;
    for (; i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])); ++i) {
        if (number > (LLONG_MAX - 9) / 10) {
            number = LLONG_MAX;  // saturate: any such key is far beyond the list
            continue;
        }
        number = number * 10 + (rest[i] - '0');
    }
    return negative ? -number : number;
}

void removeSettingKeysFrom(reg::Key& store, int n) {
    bool removed = true;
    while (removed) {
        removed = false;
        for (size_t i = 0; i < store.subkeys.size(); ++i) {
            const std::string name = store.subkeys[i].name;
            const std::optional<long long> number = settingKeyNumber(name);
            if (!number || *number < n) continue;
            store.remove(std::string(kSettingPrefix) + std::to_string(*number));
            // A name that is not the plain form ("Setting 7", "setting07")
            // goes too: left in place it would be found again on every pass.
            store.remove(name);
            removed = true;
            break;  // the key list changed: start over from the first subkey
        }
    }
}

reg::Registry settingsRegistry() {
    return reg::Registry::forRoot(reg::Root::CurrentUser);
}

std::string storeError(const reg::Registry& registry, reg::Status status, bool writing) {
    if (status == reg::Status::BadHive)
        return "the device settings file is corrupt and was left as it is: " + registry.lastError();
    return std::string("the device settings cannot be ") + (writing ? "written" : "read") + ": " +
           registry.lastError();
}

bool readStoreHive(reg::Hive& hive, std::string& error) {
    const reg::Registry registry = settingsRegistry();
    const reg::Status status = registry.read(hive);
    if (status == reg::Status::Ok) return true;
    error = storeError(registry, status, false);
    return false;
}

}  // namespace lanterra::devset
