// The exports. Each call reads one snapshot of the hive or makes its whole
// change in one locked read-modify-write, so nothing stays open between calls
// and two processes sharing the list never see half of a change.
#include "netsetra/include/netsetra.h"

#include <cstring>
#include <exception>

#include "netsetra/DevSettingStore.h"
#include "platform/Guarded.h"
#include "platform/registry/Registry.h"

namespace {

using lanterra::devset::lowIndex;
using lanterra::devset::readSetting;
using lanterra::devset::settingCount;
using lanterra::devset::settingKeyName;
using lanterra::devset::storeKey;
namespace reg = lanterra::reg;

// The bound on counts and indices that the setters accept; the getters check against SettingCount
// instead.
constexpr int kMaxSettings = NETSETRA_MAX_SETTINGS;

reg::Registry currentUser() {
    return reg::Registry::forRoot(reg::Root::CurrentUser);
}

using lanterra::guarded;

// Any status other than Ok counts as unreadable, and callers turn this into NETSETRA_CANNOT_OPEN.
bool readHive(reg::Hive& hive) {
    return currentUser().read(hive) == reg::Status::Ok;
}

// Every failed update maps to the one code NETSETRA_CANNOT_WRITE, whatever the status.
int32_t writeHive(const std::function<bool(reg::Hive&)>& change) {
    return currentUser().update(change) == reg::Status::Ok ? NETSETRA_OK : NETSETRA_CANNOT_WRITE;
}

// The key is reached by its full path from the root of the same hive, under the store key.
reg::Key& createSettingKey(reg::Hive& hive, int index) {
    return hive.root.create(std::string(lanterra::devset::kStoreKey) + "\\" +
                            settingKeyName(index));
}

// The setting key of a read snapshot after the count and index checks of the
// getters: -1 without the store or the key, -9 for an index outside the count.
int32_t findSetting(const reg::Hive& hive, int16_t index, const reg::Key** key) {
    const reg::Key* store = storeKey(hive);
    if (!store) return NETSETRA_CANNOT_OPEN;
    // The index is checked against SettingCount, not against the keys present, so OK can come back
    // with *key still null when the key is missing.
    if (index < 0 || index >= settingCount(*store)) return NETSETRA_BAD_INDEX;
    *key = store->child(settingKeyName(index));
    return NETSETRA_OK;
}

// A getter of one stored setting: read gets the setting's key when the index
// holds one and the caller gave somewhere to put what is read.
template <typename Read>
int32_t readStoredSetting(int32_t index, bool hasOut, Read read) {
    reg::Hive hive;
    if (!readHive(hive)) return NETSETRA_CANNOT_OPEN;
    const reg::Key* key = nullptr;
    const int32_t checked = findSetting(hive, lowIndex(index), &key);
    // A null destination still gets the full index check, so a valid index with no out returns OK
    // without reading any values.
    if (checked != NETSETRA_OK || !hasOut) return checked;
    // The count promised a key that is not there.
    if (!key) return NETSETRA_CANNOT_OPEN;
    read(*key);
    return NETSETRA_OK;
}

}  // namespace

extern "C" {

int32_t PJGetDeviceCount(void) {
    return guarded(NETSETRA_CANNOT_OPEN, []() -> int32_t {
        reg::Hive hive;
        if (!readHive(hive)) return NETSETRA_CANNOT_OPEN;
        const reg::Key* store = storeKey(hive);
        // A missing store key is an error, but a store without a SettingCount value reports 0.
        return store ? settingCount(*store) : NETSETRA_CANNOT_OPEN;
    });
}

int32_t PJGetDeviceSetting(int32_t index, DeviceSetting* out) {
    return guarded(NETSETRA_CANNOT_OPEN, [&]() -> int32_t {
        return readStoredSetting(index, out != nullptr,
                                 [&](const reg::Key& key) { readSetting(key, *out); });
    });
}

int32_t PJGetActiveDeviceCount(void) {
    return guarded(NETSETRA_CANNOT_OPEN, []() -> int32_t {
        reg::Hive hive;
        if (!readHive(hive)) return NETSETRA_CANNOT_OPEN;
        const reg::Key* store = storeKey(hive);
        if (!store) return NETSETRA_CANNOT_OPEN;
        const int32_t count = settingCount(*store);
        int32_t active = 0;
        for (int32_t i = 0; i < count; ++i) {
            // Beyond 32767 the 16-bit index of a record read turns negative.
            if (i > INT16_MAX) return NETSETRA_BAD_INDEX;
            const reg::Key* key = store->child(settingKeyName(i));
            // A gap in the keys below the count fails the whole count rather than being skipped.
            if (!key) return NETSETRA_CANNOT_OPEN;
            DeviceSetting record;
            readSetting(*key, record);
            // Only Current exactly equal to 1 counts as active.
            if (record.Current == 1) ++active;
        }
        return active;
    });
}

int32_t PJGetActiveDeviceSetting(int32_t count, DeviceSetting* out) {
    return guarded(NETSETRA_CANNOT_OPEN, [&]() -> int32_t {
        // Only the low 16 bits count: 0x10005 means 5, and 0xFFFF becomes -1 and is rejected.
        const int16_t n = lowIndex(count);
        if (n <= 0 || n > kMaxSettings) return NETSETRA_BAD_INDEX;
        reg::Hive hive;
        if (!readHive(hive)) return NETSETRA_CANNOT_OPEN;
        const reg::Key* store = storeKey(hive);
        if (!store) return NETSETRA_CANNOT_OPEN;
        const int32_t stored = settingCount(*store);
        // Fewer stored settings than requested cannot hold n active ones, so this fails before
        // anything is read.
        if (stored < n) return NETSETRA_BAD_INDEX;
        int32_t active = 0;
        for (int32_t i = 0; i < stored; ++i) {
            if (i > INT16_MAX) return NETSETRA_CANNOT_OPEN;
            const reg::Key* key = store->child(settingKeyName(i));
            if (!key) return NETSETRA_CANNOT_OPEN;
            DeviceSetting record;
            readSetting(*key, record);
            if (record.Current != 1) continue;
            // At most n records are copied, but counting goes on, so more active settings than n
            // also fail. For n = 2 with three active, two are copied, active ends at 3, and the
            // result is NETSETRA_BAD_INDEX. A null out only counts.
            if (out && active < n) out[active] = record;
            ++active;
        }
        return active == n ? NETSETRA_OK : NETSETRA_BAD_INDEX;
    });
}

int32_t PJSetDeviceSettingAll(int32_t count, const DeviceSetting* records) {
    return guarded(NETSETRA_CANNOT_WRITE, [&]() -> int32_t {
        const int16_t n = lowIndex(count);
        if (n < 0 || n > kMaxSettings) return NETSETRA_BAD_INDEX;
        // A null array with a valid count writes nothing and returns OK.
        if (!records) return NETSETRA_OK;
        return writeHive([&](reg::Hive& hive) {
            reg::Key& store = hive.root.create(lanterra::devset::kStoreKey);
            // The new count is written, then every key from n upward is removed. Shrinking a list
            // of 5 to 3 deletes Setting3 and Setting4, and keys 0 to n-1 are rewritten.
            store.set(reg::Value::dword("SettingCount", static_cast<uint32_t>(n)));
            lanterra::devset::removeSettingKeysFrom(store, n);
            for (int i = 0; i < n; ++i) {
                lanterra::devset::writeSetting(createSettingKey(hive, i), records[i]);
            }
            return true;
        });
    });
}

int32_t PJSetDeviceSetting(int32_t index, const DeviceSetting* setting) {
    return guarded(NETSETRA_CANNOT_WRITE, [&]() -> int32_t {
        const int16_t i = lowIndex(index);
        // SettingCount is left as it is, so an index at or above the count is written but stays
        // out of reach of the getters until the count is raised.
        if (i < 0 || i >= kMaxSettings) return NETSETRA_BAD_INDEX;
        if (!setting) return NETSETRA_OK;
        return writeHive([&](reg::Hive& hive) {
            lanterra::devset::writeSetting(createSettingKey(hive, i), *setting);
            return true;
        });
    });
}

int32_t PJGetDeviceSettingName(int32_t index, char* out) {
    return guarded(NETSETRA_CANNOT_OPEN, [&]() -> int32_t {
        return readStoredSetting(index, out != nullptr, [&](const reg::Key& key) {
            // The name comes from "DevSettingName", not from the record's "SettingName". It is cut
            // to NETSETRA_NAME_SIZE - 1 bytes, so it fits out with its terminator.
            const std::string name =
                lanterra::devset::textValue(key, "DevSettingName", NETSETRA_NAME_SIZE)
                    .value_or("Setting");
            std::memcpy(out, name.c_str(), name.size() + 1);
        });
    });
}

int32_t PJSetDeviceSettingName(int32_t index, const char* name) {
    return guarded(NETSETRA_CANNOT_WRITE, [&]() -> int32_t {
        const int16_t i = lowIndex(index);
        // A null name is rejected as NETSETRA_BAD_INDEX, unlike the null records of the other
        // setters, which return OK.
        if (i < 0 || i >= kMaxSettings || !name) return NETSETRA_BAD_INDEX;
        return writeHive([&](reg::Hive& hive) {
            createSettingKey(hive, i).set(reg::Value::string("DevSettingName", name));
            return true;
        });
    });
}

int32_t PJGetGlimmoraFilerSettingNumber(int16_t* out) {
    return guarded(NETSETRA_CANNOT_OPEN, [&]() -> int32_t {
        reg::Hive hive;
        if (!readHive(hive)) return NETSETRA_CANNOT_OPEN;
        const reg::Key* store = storeKey(hive);
        if (!store) return NETSETRA_CANNOT_OPEN;
        const auto number = lanterra::devset::dwordValue(*store, "FilerSettingNo");
        if (!number) return NETSETRA_CANNOT_OPEN;
        // The low 16 bits are read as signed, so a stored 0xFFFFFFFF reads back as -1.
        if (out) *out = static_cast<int16_t>(*number & 0xFFFFu);
        return NETSETRA_OK;
    });
}

int32_t PJSetGlimmoraFilerSettingNumber(int32_t number) {
    return guarded(NETSETRA_CANNOT_WRITE, [&]() -> int32_t {
        const int16_t n = lowIndex(number);
        // -1 is the only negative number accepted; the casts sign-extend it, so it is stored as
        // 0xFFFFFFFF.
        if (n < -1 || n >= kMaxSettings) return NETSETRA_BAD_INDEX;
        return writeHive([&](reg::Hive& hive) {
            hive.root.create(lanterra::devset::kStoreKey)
                .set(reg::Value::dword("FilerSettingNo",
                                       static_cast<uint32_t>(static_cast<int32_t>(n))));
            return true;
        });
    });
}

}  // extern "C"
