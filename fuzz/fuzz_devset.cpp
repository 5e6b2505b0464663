// Feeds arbitrary hive text to the device list rules: whatever another
// application left in the list must read into records without overrunning a
// field, and pruning the list must end. The first byte picks the count kept.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "netsetra/DevSettingStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int keep = data[0] % 102;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    auto hive = lanterra::reg::parseRegText(text, "HKEY_CURRENT_USER");
    if (!hive) return 0;
    lanterra::reg::Key* store = hive->root.find(lanterra::devset::kStoreKey);
    if (!store) return 0;
    (void)lanterra::devset::settingCount(*store);
    for (const lanterra::reg::Key& key : store->subkeys) {
        DeviceSetting s;
        lanterra::devset::readSetting(key, s);
        if (strnlen(s.SettingName, sizeof s.SettingName) == sizeof s.SettingName ||
            strnlen(s.LanAddress, sizeof s.LanAddress) == sizeof s.LanAddress ||
            strnlen(s.HostName, sizeof s.HostName) == sizeof s.HostName) {
            __builtin_trap();  // a text field left without its terminator
        }
        (void)lanterra::devset::settingKeyNumber(key.name);
    }
    lanterra::devset::removeSettingKeysFrom(*store, keep);
    for (const lanterra::reg::Key& key : store->subkeys) {
        const auto number = lanterra::devset::settingKeyNumber(key.name);
        if (number && *number >= keep) __builtin_trap();  // a surplus key survived
    }
    return 0;
}
