// Named groups of device settings ("floor2"), so that one command reaches a
// room or a floor of projectors of either kind. They live in a key of their
// own, beside the two setting lists, and name their members by setting name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/Registry.h"

namespace lanterra::devset {

inline constexpr std::string_view kGroupStoreKey = "Software\\Orvane Lanterra\\DeviceGroup";

struct DeviceGroup {
    std::string name;
    std::vector<std::string> members;  // setting names, in the order added
    bool operator==(const DeviceGroup&) const = default;
};

// Every stored group; nothing (error set) when the store cannot be read. No
// store yet is no group.
std::optional<std::vector<DeviceGroup>> readDeviceGroups(std::string& error);

// Replaces the stored groups in one locked step (empty groups are dropped);
// false with error set.
bool writeDeviceGroups(const std::vector<DeviceGroup>& groups, std::string& error);

// The same on a hive snapshot, for a change made together with others.
std::vector<DeviceGroup> deviceGroupsIn(const reg::Hive& hive);
void putDeviceGroups(reg::Hive& hive, const std::vector<DeviceGroup>& groups);

// The group named name (in any case), if any.
const DeviceGroup* findDeviceGroup(const std::vector<DeviceGroup>& groups, const std::string& name);

// Adds member to the group (made when new) unless it is in it already, or
// takes it out; names compare without case. Returns whether anything changed.
bool addToGroup(std::vector<DeviceGroup>& groups, const std::string& group,
                const std::string& member);
bool removeFromGroup(std::vector<DeviceGroup>& groups, const std::string& group,
                     const std::string& member);

// A setting renamed stays in its groups under the new name; one removed
// leaves them all. Returns whether any group changed.
bool renameInGroups(std::vector<DeviceGroup>& groups, const std::string& from,
                    const std::string& to);
bool removeFromAllGroups(std::vector<DeviceGroup>& groups, const std::string& member);

// The names of the groups member is in, in their order.
std::vector<std::string> groupsOf(const std::vector<DeviceGroup>& groups,
                                  const std::string& member);

}  // namespace lanterra::devset
