/*
 * Keeps named groups of setting names as one text value per group, the members one per line, under
 * the group store key. Reading splits each value into lines; writing deletes and rebuilds the
 * whole key. readDeviceGroups and writeDeviceGroups wrap the hive-level pair in a snapshot read or
 * a locked update of the current user's hive, and the pair itself lets a caller fold a group
 * change into a larger update. The remaining functions edit a list in memory, compare names
 * without case, and report whether anything changed, so a caller need write back only then.
 */
#include "netsetra/DeviceGroups.h"

#include <algorithm>

#include "netsetra/DevSettingStore.h"
#include "platform/fs/NoCase.h"
#include "platform/registry/Registry.h"

namespace lanterra::devset {

namespace {

// One REG_SZ value per group: its name, the member names one a line (a
// setting name holds no line break).
constexpr char kSeparator = '\n';
// textValue cuts a stored group to 64 KiB minus one byte, so members past that point would not be
// read back.
constexpr size_t kTextRoom = 64 * 1024;

// Empty lines are dropped, so "a\n\nb\n" gives {"a", "b"}: the separator that follows the last
// member adds no empty name, and empty text gives no member.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(kSeparator, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace

std::vector<DeviceGroup> deviceGroupsIn(const reg::Hive& hive) {
    std::vector<DeviceGroup> out;
    const reg::Key* store = hive.root.find(kGroupStoreKey);
    if (store == nullptr) return out;
    for (const auto& value : store->values) {
        const auto text = textValue(*store, value.name, kTextRoom);
        // Values that are not text are skipped, as is a value with an empty name, since a group
        // needs a name.
        if (!text || value.name.empty()) continue;
        out.push_back({value.name, lines(*text)});
    }
    return out;
}

void putDeviceGroups(reg::Hive& hive, const std::vector<DeviceGroup>& groups) {
    // Removing the key first drops every group that is not in the list, along with any other value
    // stored there.
    hive.root.remove(kGroupStoreKey);
    reg::Key& store = hive.root.create(kGroupStoreKey);
    for (const auto& g : groups) {
        // A group without members is not stored, so taking out its last member deletes the group.
        if (g.members.empty()) continue;
        std::string text;
        // Each member is followed by the separator: {"A", "B"} becomes "A\nB\n", which lines()
        // reads back as the same two names.
        for (const auto& m : g.members) text += m + kSeparator;
        store.set(reg::Value::string(g.name, text));
    }
}

std::optional<std::vector<DeviceGroup>> readDeviceGroups(std::string& error) {
    reg::Hive hive;
    if (!readStoreHive(hive, error)) return std::nullopt;
    return deviceGroupsIn(hive);
}

bool writeDeviceGroups(const std::vector<DeviceGroup>& groups, std::string& error) {
    reg::Registry registry = settingsRegistry();
    const reg::Status status = registry.update([&](reg::Hive& hive) {
        putDeviceGroups(hive, groups);
        return true;
    });
    if (status == reg::Status::Ok) return true;
    // The error text treats this as a write, and a corrupt file is reported by storeError as left
    // unchanged.
    error = storeError(registry, status, true);
    return false;
}

// The first group whose name matches is returned, as a pointer into groups that stays usable only
// while the vector is not changed.
const DeviceGroup* findDeviceGroup(const std::vector<DeviceGroup>& groups,
                                   const std::string& name) {
    for (const auto& g : groups)
        if (fs::equalsNoCase(g.name, name)) return &g;
    return nullptr;
}

bool addToGroup(std::vector<DeviceGroup>& groups, const std::string& group,
                const std::string& member) {
    auto at = std::find_if(groups.begin(), groups.end(),
                           [&](const DeviceGroup& g) { return fs::equalsNoCase(g.name, group); });
    if (at == groups.end()) {
        // A new group goes at the end, under the name as given, with member as its only entry.
        groups.push_back({group, {member}});
        return true;
    }
    // Adding "proj1" to a group that holds "Proj1" changes nothing and returns false.
    for (const auto& m : at->members)
        if (fs::equalsNoCase(m, member)) return false;
    at->members.push_back(member);
    return true;
}

bool removeFromGroup(std::vector<DeviceGroup>& groups, const std::string& group,
                     const std::string& member) {
    for (auto& g : groups) {
        if (!fs::equalsNoCase(g.name, group)) continue;
        const auto before = g.members.size();
        // Every entry that matches without case goes, but only in the first group of that name,
        // since the loop returns there.
        std::erase_if(g.members, [&](const std::string& m) { return fs::equalsNoCase(m, member); });
        return g.members.size() != before;
    }
    return false;
}

bool renameInGroups(std::vector<DeviceGroup>& groups, const std::string& from,
                    const std::string& to) {
    bool changed = false;
    for (auto& g : groups)
        for (auto& m : g.members)
            if (fs::equalsNoCase(m, from) && m != to) {
                m = to;
                changed = true;
            }
    return changed;
}

bool removeFromAllGroups(std::vector<DeviceGroup>& groups, const std::string& member) {
    bool changed = false;
    for (auto& g : groups) {
        const auto before = g.members.size();
        std::erase_if(g.members, [&](const std::string& m) { return fs::equalsNoCase(m, member); });
        changed |= g.members.size() != before;
    }
    return changed;
}

std::vector<std::string> groupsOf(const std::vector<DeviceGroup>& groups,
                                  const std::string& member) {
    std::vector<std::string> out;
    for (const auto& g : groups)
        for (const auto& m : g.members)
            if (fs::equalsNoCase(m, member)) {
                out.push_back(g.name);
                // Stopping at the first match lists a group once even if it names the member
                // twice.
                break;
            }
    return out;
}

}  // namespace lanterra::devset
