/*
 * Reads and writes the user's whole set of device settings through one registry hive snapshot: the
 * numbered own-setting keys with their display names, the filer number, the PJLink list and the
 * groups. storedDevicesIn fills a StoredDevices from a hive, and readStoredDevices loads the hive
 * first. storeDevices works inside registry.update and reads the current state again in that same
 * locked step. Name clashes and list limits are therefore checked against what is stored at that
 * moment, and a refused change writes nothing.
 */
#include "netsetra/StoredDevices.h"

#include <cstring>

#include "netsetra/DevSettingStore.h"
#include "platform/fs/NoCase.h"

namespace lanterra::devset {

namespace {

// These are value names inside the store key. The display name sits on each setting key, while the
// filer number and the count sit on the store key itself.
constexpr std::string_view kDisplayName = "DevSettingName";
constexpr std::string_view kFilerSetting = "FilerSettingNo";
constexpr std::string_view kCount = "SettingCount";

}  // namespace

// The name field need not be terminated. strnlen stops at the field's 257 bytes, so a completely
// full field gives a 257-character name and reading never goes past the field.
std::string settingNameOf(const DeviceSetting& record) {
    return std::string(record.SettingName, strnlen(record.SettingName, sizeof record.SettingName));
}

bool storedDevicesIn(const reg::Hive& hive, StoredDevices& out, std::string& error) {
    // Reset first so nothing from an earlier use of out remains. A hive without the store key
    // still yields the PJLink list and the groups, and the filer number stays -1.
    out = StoredDevices{};
    if (const reg::Key* store = storeKey(hive)) {
        const int32_t count = settingCount(*store);
        // The count is used only up to NETSETRA_MAX_SETTINGS. A count of 150 reads Setting0 to
        // Setting99 only, and a zero or negative count reads no own settings.
        for (int32_t i = 0; i < count && i < NETSETRA_MAX_SETTINGS; ++i) {
            const reg::Key* key = store->child(settingKeyName(i));
            // If the count promises a key that the hive lacks, the whole read fails rather than
            // returning a shorter list.
            if (key == nullptr) {
                error = "device setting " + std::to_string(i) + " is missing from the list";
                return false;
            }
            OwnSetting s;
            readSetting(*key, s.record);
            // A display name is read up to NETSETRA_NAME_SIZE. A setting without one gets an empty
            // string, which storeDevices later skips writing.
            s.displayName = textValue(*key, kDisplayName, NETSETRA_NAME_SIZE).value_or("");
            out.own.push_back(std::move(s));
        }
        // Only the low 16 bits are kept, sign-extended. So 0xFFFFFFFF reads as -1 and 0x00030007
        // reads as 7.
        if (const auto filer = dwordValue(*store, kFilerSetting))
            out.filerSetting = static_cast<int16_t>(*filer & 0xFFFFu);
    }
    out.pjlink = pjLinkSettingsIn(hive);
    out.groups = deviceGroupsIn(hive);
    return true;
}

std::optional<StoredDevices> readStoredDevices(std::string& error) {
    reg::Hive hive;
    StoredDevices out;
    if (!readStoreHive(hive, error) || !storedDevicesIn(hive, out, error)) return std::nullopt;
    return out;
}

bool nameIsStored(const StoredDevices& stored, const std::string& name) {
    for (const auto& s : stored.own)
        if (fs::equalsNoCase(settingNameOf(s.record), name)) return true;
    return findPjLinkSetting(stored.pjlink, name).has_value();
}

bool storeDevices(const StoredDevices& added, bool replace, std::string& error) {
    reg::Registry registry = settingsRegistry();
    // The lambda reports why it declined through refusal, not through the update status. That is
    // why refusal is checked only after the status.
    std::string refusal;
    const reg::Status status = registry.update([&](reg::Hive& hive) {
        StoredDevices now;
        // With replace set, now stays empty. Names and counts are then checked against the added
        // lists alone, and new keys are numbered from 0.
        if (!replace && !storedDevicesIn(hive, now, refusal)) return false;
        // Names are compared without case against both kinds of stored setting, so an own setting
        // cannot take the name of a PJLink setting, and the reverse also holds.
        for (const auto& s : added.own)
            if (nameIsStored(now, settingNameOf(s.record))) {
                refusal = "a setting is named \"" + settingNameOf(s.record) + "\" already";
                return false;
            }
        for (const auto& p : added.pjlink)
            if (nameIsStored(now, p.name)) {
                refusal = "a setting is named \"" + p.name + "\" already";
                return false;
            }
        // The two lists have separate limits. For example, 98 stored plus 3 added own settings
        // makes 101, which is refused even when the PJLink list is empty.
        const size_t own = now.own.size() + added.own.size();
        const size_t pjlink = now.pjlink.size() + added.pjlink.size();
        if (own > NETSETRA_MAX_SETTINGS || pjlink > kPjLinkMaxSettings) {
            refusal = "the lists hold " + std::to_string(NETSETRA_MAX_SETTINGS) + " settings and " +
                      std::to_string(kPjLinkMaxSettings) + " PJLink settings at most";
            return false;
        }
        reg::Key& store = hive.root.create(kStoreKey);
        // Replacing removes every numbered setting key and resets the filer number to -1, stored
        // as 0xFFFFFFFF, so that it points into no list.
        if (replace) {
            removeSettingKeysFrom(store, 0);
            store.set(reg::Value::dword(std::string(kFilerSetting), uint32_t(-1)));
        }
        // New keys continue from the current count. With 4 stored and 2 added, they are written as
        // Setting4 and Setting5, and the count becomes 6.
        int index = static_cast<int>(now.own.size());
        for (const auto& s : added.own) {
            // A key left beyond the count by an older list brings nothing along.
            store.remove(settingKeyName(index));
            reg::Key& key = store.create(settingKeyName(index++));
            writeSetting(key, s.record);
            if (!s.displayName.empty())
                key.set(reg::Value::string(std::string(kDisplayName), s.displayName));
        }
        // The count is written after the keys and always matches the last index written plus one.
        store.set(reg::Value::dword(std::string(kCount), uint32_t(index)));
        // The PJLink list is written back whole, with the stored settings first and the added ones
        // after them.
        std::vector<PjLinkSetting> pjlinkAll = now.pjlink;
        pjlinkAll.insert(pjlinkAll.end(), added.pjlink.begin(), added.pjlink.end());
        putPjLinkSettings(hive, pjlinkAll);
        std::vector<DeviceGroup> groups = now.groups;
        // Each added member joins its group by name in a copy of the stored groups.
        for (const auto& g : added.groups)
            for (const auto& m : g.members) addToGroup(groups, g.name, m);
        putDeviceGroups(hive, groups);
        return true;
    });
    // Status is checked first, because a failed update leaves refusal meaningless.
    if (status != reg::Status::Ok) {
        error = storeError(registry, status, true);
        return false;
    }
    if (!refusal.empty()) {
        error = refusal;
        return false;
    }
    return true;
}

}  // namespace lanterra::devset
