// Every device setting of the user at once: the list of ours with its
// display names, the PJLink settings and the groups, read from one snapshot
// and added in one locked step, so that an import is stored whole or not at
// all.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "netsetra/DeviceGroups.h"
#include "netsetra/PjLinkSettings.h"
#include "netsetra/include/netsetra.h"
#include "platform/registry/Registry.h"

namespace lanterra::devset {

struct OwnSetting {
    DeviceSetting record{};
    std::string displayName;  // "" when the setting has none
};

struct StoredDevices {
    std::vector<OwnSetting> own;
    std::vector<PjLinkSetting> pjlink;
    std::vector<DeviceGroup> groups;
    int filerSetting = -1;  // the list's setting for file transfer, -1 none
};

// The name of a record's setting, as stored.
std::string settingNameOf(const DeviceSetting& record);

// What a snapshot holds; false with error set when a setting key the count
// promises is missing.
bool storedDevicesIn(const reg::Hive& hive, StoredDevices& out, std::string& error);
std::optional<StoredDevices> readStoredDevices(std::string& error);

// Whether a setting of either kind has that name (in any case).
bool nameIsStored(const StoredDevices& stored, const std::string& name);

// Adds the settings and groups of added after the stored ones; with replace
// they take the place of everything stored (and no setting stays active).
// One locked step that stores nothing when a name is taken meanwhile or the
// lists would overflow; false with error set.
bool storeDevices(const StoredDevices& added, bool replace, std::string& error);

}  // namespace lanterra::devset
