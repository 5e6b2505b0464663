// The device setting list as it lies in a hive snapshot. The exported
// functions read one snapshot or change the hive in one locked step and leave
// the rules of the list (keys, value names, sizes, defaults) to this module.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "netsetra/include/netsetra.h"
#include "platform/registry/Registry.h"

namespace lanterra::devset {

inline constexpr std::string_view kStoreKey = "Software\\Orvane Lanterra\\DevSetting";
inline constexpr std::string_view kSettingPrefix = "Setting";

// "Setting<index>" below the store key.
std::string settingKeyName(int index);

// The 16-bit index a 32-bit argument carries.
inline int16_t lowIndex(int32_t argument) {
    return static_cast<int16_t>(static_cast<uint32_t>(argument) & 0xFFFFu);
}

// The store key of a snapshot, or nullptr when it does not exist.
const reg::Key* storeKey(const reg::Hive& hive);

// SettingCount of the store key; 0 when it is missing.
int32_t settingCount(const reg::Key& store);

// A DWORD value, or nothing when it is missing or of another type.
std::optional<uint32_t> dwordValue(const reg::Key& key, std::string_view name);
// A text value cut to bufferSize - 1 bytes, or nothing when missing or not text.
std::optional<std::string> textValue(const reg::Key& key, std::string_view name, size_t bufferSize);

// The record of one setting key; values that are missing take their defaults.
void readSetting(const reg::Key& settingKey, DeviceSetting& out);
// Writes the values of one record into a setting key in their fixed order.
void writeSetting(reg::Key& settingKey, const DeviceSetting& setting);

// The number a subkey name stands for when it names a setting key: "Setting"
// (any case) followed by a decimal number with optional leading blanks and sign.
std::optional<long long> settingKeyNumber(std::string_view name);

// Deletes every setting key whose number is n or above.
void removeSettingKeysFrom(reg::Key& store, int n);

// The current user's hive, where every device setting lives.
reg::Registry settingsRegistry();

// What went wrong with the settings file, for the user: a file that cannot be
// parsed is named as corrupt with its path (and is left as it is), so that it
// never reads as an empty list.
std::string storeError(const reg::Registry& registry, reg::Status status, bool writing);

// One snapshot of the hive; false with error set.
bool readStoreHive(reg::Hive& hive, std::string& error);

}  // namespace lanterra::devset
