// Named groups of device settings ("floor2"), so that one command reaches a
// room or a floor of projectors of either kind. They live in a key of their
// own, beside the two setting lists, and name their members by setting name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The group named name (in any case), if any.
const DeviceGroup* findDeviceGroup(const std::vector<DeviceGroup>& groups, const std::string& name);

// Adds member to the group (made when new) unless it is in it already, or
// takes it out; names compare without case. Returns whether anything changed.
bool addToGroup(std::vector<DeviceGroup>& groups, const std::string& group,
                const std::string& member);
bool removeFromGroup(std::vector<DeviceGroup>& groups, const std::string& group,
                     const std::string& member);

}  // namespace lanterra::devset
