// pjdevices: keeps the list of projector connections from the command line, so
// that a serial or USB projector gets into the list without the maker's image
// utility. Every change goes through the library's own exports.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "netsetra/DevSettingStore.h"
#include "netsetra/DeviceGroups.h"
#include "netsetra/PjLinkSettings.h"
#include "netsetra/StoredDevices.h"
#include "netsetra/include/netsetra.h"
#include "netsetra/tool/DeviceArgs.h"
#include "netsetra/tool/DeviceFile.h"
#include "netsetra/tool/ImportExport.h"
#include "platform/fs/NoCase.h"
#include "platform/version/ProgramVersion.h"

namespace {

using namespace lanterra::devset;

// Exit status: 2 for a wrong command line or a refused value, 1 when the store cannot be read or
// written.
constexpr int kUsageError = 2;
constexpr int kStoreError = 1;

// A stored record together with the display name the library keeps beside it, by index.
struct StoredSetting {
    DeviceSetting record;
    // listSettings shows a display name only when it differs from this value, so a display name
    // that is literally "Setting" is not shown.
    std::string displayName = "Setting";  // what a setting without one reads as
};

// Store errors are the default; usage errors pass kUsageError.
int fail(const std::string& message, int code = kStoreError) {
    std::fprintf(stderr, "pjdevices: %s\n", message.c_str());
    return code;
}

// Turns a library result code into text; any code not named here is shown by its number.
std::string resultText(int32_t result) {
    switch (result) {
        case NETSETRA_CANNOT_OPEN:
            return "the device settings cannot be read";
        case NETSETRA_CANNOT_WRITE:
            return "the device settings cannot be written";
        case NETSETRA_BAD_INDEX:
            return "the setting number or count is out of range";
    }
    return "error " + std::to_string(result);
}

// The whole list. A store that does not exist yet is an empty list; one
// that cannot be read or parsed is an error, never an empty list.
bool loadAll(std::vector<StoredSetting>& out, std::string& error) {
    // readStoreHive reports whether the store can be read at all; the library calls below read the
    // list only after it has succeeded.
    lanterra::reg::Hive hive;
    if (!readStoreHive(hive, error)) return false;
    const int32_t count = PJGetDeviceCount();
    // A negative count is taken as an empty list, not as an error.
    if (count < 0) return true;
    for (int32_t i = 0; i < count; ++i) {
        StoredSetting s;
        const int32_t result = PJGetDeviceSetting(i, &s.record);
        if (result != NETSETRA_OK) {
            error = "setting " + std::to_string(i) + ": " + resultText(result);
            return false;
        }
        // The buffer starts zeroed. If the name call fails, the display name keeps its default
        // "Setting".
        char name[NETSETRA_NAME_SIZE] = {};
        if (PJGetDeviceSettingName(i, name) == NETSETRA_OK) s.displayName = name;
        out.push_back(std::move(s));
    }
    return true;
}

// -1 when no file transfer setting is set or when the call fails.
int16_t filerNumber() {
    int16_t number = -1;
    if (PJGetGlimmoraFilerSettingNumber(&number) != NETSETRA_OK) return -1;
    return number;
}

std::string settingName(const DeviceSetting& s) {
    // SettingName can fill its whole array with no NUL; strnlen keeps the copy inside the array.
    return std::string(s.SettingName, strnlen(s.SettingName, sizeof s.SettingName));
}

// An index as list shows it, or a setting name.
bool resolveTarget(const std::string& given, const std::vector<StoredSetting>& list, int& index,
                   std::string& error) {
    // settingRef gives a number for an index and always the text as name, which the error messages
    // use.
    const SettingRef ref = settingRef(given);
    const std::string& target = ref.name;
    if (ref.number) {
        index = *ref.number;
        // Example: with 3 settings, "5" fails with "the list holds the settings 0 to 2".
        if (index < static_cast<int>(list.size())) return true;
        error =
            "unknown setting " + target + ": " +
            (list.empty() ? std::string("the list is empty")
                          : "the list holds the settings 0 to " + std::to_string(list.size() - 1));
        return false;
    }
    // Names compare without case; a second match makes the name ambiguous, so the caller must give
    // the number instead.
    int found = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!lanterra::fs::equalsNoCase(settingName(list[i].record), target)) continue;
        if (found >= 0) {
            error = "more than one setting is named \"" + target + "\"; give its number";
            return false;
        }
        found = static_cast<int>(i);
    }
    if (found < 0) {
        error = "unknown setting \"" + target + "\" (see pjdevices list)";
        return false;
    }
    index = found;
    return true;
}

// Two settings never share a name (in any case): --device and pjdevices
// reach a setting by it.
bool nameIsFree(const std::vector<StoredSetting>& list, const DeviceSetting& record, int except,
                std::string& error) {
    const std::string name = settingName(record);
    for (size_t i = 0; i < list.size(); ++i) {
        // except is the index of the setting being edited, so keeping its own name passes; add
        // passes -1 to check against all of them.
        if (static_cast<int>(i) == except ||
            !lanterra::fs::equalsNoCase(settingName(list[i].record), name))
            continue;
        error = "setting " + std::to_string(i) + " is named \"" + settingName(list[i].record) +
                "\" already; give another --name";
        return false;
    }
    return true;
}

int writeAll(const std::vector<StoredSetting>& list) {
    // The library replaces the whole list with these records in one call.
    std::vector<DeviceSetting> records;
    for (const StoredSetting& s : list) records.push_back(s.record);
    const DeviceSetting empty{};
    const int32_t result = PJSetDeviceSettingAll(static_cast<int32_t>(records.size()),
                                                 records.empty() ? &empty : records.data());
    return result == NETSETRA_OK ? 0 : fail(resultText(result));
}

int listSettings(bool json) {
    std::string error;
    if (json) {
        // --json reads both kinds through readStoredDevices and prints them as one array. The text
        // listing below reads each kind by itself.
        const auto stored = readStoredDevices(error);
        if (!stored) return fail(error);
        std::fputs(deviceListJson(*stored).c_str(), stdout);
        return 0;
    }
    std::vector<StoredSetting> all;
    if (!loadAll(all, error)) return fail(error);
    const auto pjlink = readPjLinkSettings(error);
    if (!pjlink) return fail(error);
    if (all.empty() && pjlink->empty()) {
        std::printf("No device settings are stored.\n");
        return 0;
    }
    // The filer number is read once, before printing; -1 leaves its line out.
    const int16_t filer = filerNumber();
    for (size_t i = 0; i < all.size(); ++i) {
        const DeviceSetting& r = all[i].record;
        // '*' marks a setting whose Current is 1; selectSetting sets at most one of them.
        std::printf("%2zu %c %-24s %s", i, r.Current == 1 ? '*' : ' ', settingName(r).c_str(),
                    describeSetting(r).c_str());
        if (all[i].displayName != "Setting") std::printf(" [%s]", all[i].displayName.c_str());
        std::printf("\n");
    }
    if (filer >= 0) std::printf("File transfer setting: %d\n", filer);
    // PJLink projectors, kept apart: they are reached by name only.
    for (const auto& p : *pjlink)
        std::printf(" - %c %-24s PJLink %s:%d%s\n", p.active ? '*' : ' ', p.name.c_str(),
                    p.host.c_str(), p.port, p.password.empty() ? "" : ", password stored");
    return 0;
}

// A name no setting of either list has (in any case).
bool nameIsFreeInBoth(const std::string& name, const std::vector<StoredSetting>& list,
                      const std::vector<PjLinkSetting>& pjlink, std::string& error) {
    // Our own settings are checked by index first, so the error can give the clashing setting's
    // number; a PJLink setting can only be named.
    for (size_t i = 0; i < list.size(); ++i) {
        if (!lanterra::fs::equalsNoCase(settingName(list[i].record), name)) continue;
        error = "setting " + std::to_string(i) + " is named \"" + name +
                "\" already; give another --name";
        return false;
    }
    if (findPjLinkSetting(pjlink, name)) {
        error = "a PJLink setting is named \"" + name + "\" already; give another --name";
        return false;
    }
    return true;
}

// The groups a setting is in follow it when it is renamed or removed.
int updateGroups(const std::string& name, const std::optional<std::string>& renamedTo) {
    std::string error;
    // A group is read, changed and written as a whole; it is written only when a member was
    // renamed or removed.
    auto groups = readDeviceGroups(error);
    if (!groups) return fail(error);
    const bool changed =
        renamedTo ? renameInGroups(*groups, name, *renamedTo) : removeFromAllGroups(*groups, name);
    if (changed && !writeDeviceGroups(*groups, error)) return fail(error);
    return 0;
}

// add --pjlink HOST[:PORT] [--name NAME] [--password-file FILE]
int addPjLinkSetting(const DeviceChanges& changes, std::string& addedName) {
    PjLinkSetting added;
    std::string error;
    added.host = *changes.pjlinkHost;
    // Without a port the PJLink default port is used, and without --name the host is the name.
    added.port = int(changes.pjlinkPort.value_or(kPjLinkDefaultPort));
    added.name = changes.name.value_or(added.host);
    // The password file is read before either list is loaded, so a bad file is refused before the
    // store is read.
    if (changes.passwordFile) {
        const auto password = readPasswordFile(*changes.passwordFile, error);
        if (!password) return fail(error, kUsageError);
        added.password = *password;
    }
    std::vector<StoredSetting> all;
    if (!loadAll(all, error)) return fail(error);
    auto pjlink = readPjLinkSettings(error);
    if (!pjlink) return fail(error);
    // The name must be free among our own settings as well, since edit, select and remove look for
    // a PJLink name only after our own list has no match.
    if (!nameIsFreeInBoth(added.name, all, *pjlink, error)) return fail(error, kUsageError);
    pjlink->push_back(added);
    if (!writePjLinkSettings(*pjlink, error)) return fail(error);
    std::printf("Added PJLink setting: %s\n", added.name.c_str());
    addedName = added.name;
    return 0;
}

// The stored PJLink setting of that name, with the whole PJLink list; the
// index is -1 when there is none.
int pjLinkIndex(const std::vector<PjLinkSetting>& pjlink, const std::string& name) {
    for (size_t i = 0; i < pjlink.size(); ++i)
        if (lanterra::fs::equalsNoCase(pjlink[i].name, name)) return int(i);
    return -1;
}

// edit NAME with --pjlink, --name, --password-file or --no-password.
int editPjLinkSetting(const std::string& name, const DeviceChanges& changes) {
    std::string error;
    // Options meant only for our own settings are refused before anything is read.
    if (changes.anyOwnOnly())
        return fail("\"" + name +
                        "\" is a PJLink setting: it takes --pjlink, --name, --password-file "
                        "and --no-password",
                    kUsageError);
    std::vector<StoredSetting> all;
    if (!loadAll(all, error)) return fail(error);
    auto pjlink = readPjLinkSettings(error);
    if (!pjlink) return fail(error);
    const int index = pjLinkIndex(*pjlink, name);
    if (index < 0)
        return fail("unknown setting \"" + name + "\" (see pjdevices list)", kUsageError);
    // setting refers into *pjlink, and that list is written back whole below; before keeps the
    // stored spelling.
    PjLinkSetting& setting = (*pjlink)[size_t(index)];
    const std::string before = setting.name;
    // A change of case alone skips the check, since the only setting with that name is this one.
    // others leaves this setting out so it cannot clash with itself.
    if (changes.name && !lanterra::fs::equalsNoCase(*changes.name, before)) {
        std::vector<PjLinkSetting> others = *pjlink;
        others.erase(others.begin() + index);
        if (!nameIsFreeInBoth(*changes.name, all, others, error)) return fail(error, kUsageError);
    }
    if (changes.name) setting.name = *changes.name;
    if (changes.pjlinkHost) {
        setting.host = *changes.pjlinkHost;
        // A new host without a port resets the port to the default instead of keeping the old one.
        setting.port = int(changes.pjlinkPort.value_or(kPjLinkDefaultPort));
    }
    if (changes.passwordFile) {
        const auto password = readPasswordFile(*changes.passwordFile, error);
        if (!password) return fail(error, kUsageError);
        setting.password = *password;
    }
    // --no-password is applied after --password-file, so given both, the password ends up empty.
    if (changes.noPassword) setting.password.clear();
    const std::string after = setting.name;
    if (!writePjLinkSettings(*pjlink, error)) return fail(error);
    // Groups follow only after the list has been written. The comparison is exact, so a change of
    // case alone is also passed on to the groups.
    if (after != before)
        if (int code = updateGroups(before, after)) return code;
    std::printf("Changed PJLink setting: %s\n", after.c_str());
    return 0;
}

// Removes the PJLink setting of that name; false when there is none.
bool removePjLinkSetting(const std::string& name, int& code) {
    std::string error;
    auto pjlink = readPjLinkSettings(error);
    // A list that cannot be read still returns true, so the caller reports this failure and not
    // "unknown setting".
    if (!pjlink) {
        code = fail(error);
        return true;
    }
    const int index = pjLinkIndex(*pjlink, name);
    if (index < 0) return false;
    // The stored spelling is kept before the erase; the groups and the message use it and not the
    // text that was given.
    const std::string removed = (*pjlink)[size_t(index)].name;
    pjlink->erase(pjlink->begin() + index);
    code = writePjLinkSettings(*pjlink, error) ? 0 : fail(error);
    // Groups are updated only after a successful write, and the message is printed only when both
    // steps succeeded.
    if (code == 0) code = updateGroups(removed, std::nullopt);
    if (code == 0) std::printf("Removed PJLink setting: %s\n", removed.c_str());
    return true;
}

// Marks the PJLink setting of that name (or none, with "") as the active one.
int markActivePjLink(const std::string& name) {
    std::string error;
    auto pjlink = readPjLinkSettings(error);
    if (!pjlink) return fail(error);
    bool changed = false;
    for (auto& p : *pjlink) {
        // An empty name clears every active flag; otherwise only the matching setting is active.
        // The list is written only when a flag changed.
        const bool active = !name.empty() && lanterra::fs::equalsNoCase(p.name, name);
        changed |= p.active != active;
        p.active = active;
    }
    if (changed && !writePjLinkSettings(*pjlink, error)) return fail(error);
    return 0;
}

int addSetting(const DeviceChanges& changes, std::string& addedName) {
    std::vector<StoredSetting> all;
    std::string error;
    if (!loadAll(all, error)) return fail(error);
    // The full list is refused before any option is checked.
    if (all.size() >= NETSETRA_MAX_SETTINGS)
        return fail("the list is full (" + std::to_string(NETSETRA_MAX_SETTINGS) + " settings)");
    StoredSetting added{defaultSetting(), "Setting"};
    // changesFit checks the options against the default record before applyChanges changes it; a
    // refused value leaves the store untouched.
    if (!changesFit(changes, added.record, error)) return fail(error, kUsageError);
    applyChanges(changes, added.record);
    if (!changes.name) {
        // Without a name the setting is called after where it is reached.
        const std::string where = defaultName(added.record);
        // Zeroing first and copying at most size - 1 bytes leaves a NUL at the end even when the
        // default name is cut short.
        std::memset(added.record.SettingName, 0, sizeof added.record.SettingName);
        std::memcpy(added.record.SettingName, where.data(),
                    std::min(where.size(), sizeof added.record.SettingName - 1));
    }
    if (!nameIsFree(all, added.record, -1, error)) return fail(error, kUsageError);
    const auto pjlink = readPjLinkSettings(error);
    if (pjlink && findPjLinkSetting(*pjlink, settingName(added.record)))
        return fail("a PJLink setting is named \"" + settingName(added.record) +
                        "\" already; give another --name",
                    kUsageError);
    all.push_back(added);
    // The new setting is last, so its index is size - 1; the display name is set by that index
    // only after the list has been written.
    if (int code = writeAll(all)) return code;
    const int32_t index = static_cast<int32_t>(all.size() - 1);
    if (changes.displayName) {
        const int32_t result = PJSetDeviceSettingName(index, changes.displayName->c_str());
        if (result != NETSETRA_OK) return fail(resultText(result));
    }
    std::printf("Added setting %d: %s\n", index, settingName(added.record).c_str());
    addedName = settingName(added.record);
    return 0;
}

// A target of edit, select or remove that no setting of ours answers to
// may name a PJLink setting.
bool isPjLinkName(const std::string& target) {
    std::string error;
    const auto pjlink = readPjLinkSettings(error);
    // A PJLink list that cannot be read counts as no match.
    return pjlink && pjLinkIndex(*pjlink, settingRef(target).name) >= 0;
}

int editSetting(const std::string& target, const DeviceChanges& changes) {
    std::vector<StoredSetting> all;
    std::string error;
    int index = 0;
    if (!loadAll(all, error)) return fail(error);
    if (!resolveTarget(target, all, index, error)) {
        // Only a target that no setting of ours matches, by number or by name, falls through to
        // the PJLink list.
        if (isPjLinkName(target)) return editPjLinkSetting(settingRef(target).name, changes);
        return fail(error, kUsageError);
    }
    if (changes.pjlinkHost || changes.passwordFile || changes.noPassword)
        return fail("setting " + std::to_string(index) +
                        " is no PJLink setting: --pjlink, --password-file and --no-password "
                        "are for those",
                    kUsageError);
    // The changes go to a copy, so the stored record is still there as before for the name
    // comparison below.
    DeviceSetting record = all[index].record;
    if (!changesFit(changes, record, error)) return fail(error, kUsageError);
    applyChanges(changes, record);
    if (!nameIsFree(all, record, index, error)) return fail(error, kUsageError);
    const std::string before = settingName(all[index].record), after = settingName(record);
    // Only a name that changes beyond case needs the PJLink check; a change of case alone cannot
    // create a new clash.
    if (!lanterra::fs::equalsNoCase(before, after)) {
        const auto pjlink = readPjLinkSettings(error);
        if (!pjlink) return fail(error);
        if (findPjLinkSetting(*pjlink, after))
            return fail("a PJLink setting is named \"" + after + "\" already; give another --name",
                        kUsageError);
    }
    // The display name is set only after the record has been written; the first failure of the two
    // is reported.
    int32_t result = PJSetDeviceSetting(index, &record);
    if (result == NETSETRA_OK && changes.displayName)
        result = PJSetDeviceSettingName(index, changes.displayName->c_str());
    if (result != NETSETRA_OK) return fail(resultText(result));
    if (after != before)
        if (int code = updateGroups(before, after)) return code;
    std::printf("Changed setting %d: %s\n", index, after.c_str());
    return 0;
}

// One setting of either kind is the active one: choosing a PJLink setting
// leaves none of ours active, and the other way round.
int selectSetting(const std::string& target) {
    std::vector<StoredSetting> all;
    std::string error;
    // "none" leaves index at -1, so no setting is marked and the filer number is cleared.
    int index = -1;
    if (!loadAll(all, error)) return fail(error);
    bool pjlink = false;
    if (target != "none" && !resolveTarget(target, all, index, error)) {
        if (!isPjLinkName(target)) return fail(error, kUsageError);
        pjlink = true;
        // The index from the failed lookup is dropped, so none of our own settings stays current.
        index = -1;
    }
    // Every record is rewritten with Current 1 at index and 0 elsewhere. An empty list is not
    // written.
    for (size_t i = 0; i < all.size(); ++i)
        all[i].record.Current = static_cast<int>(i) == index ? 1 : 0;
    if (!all.empty())
        if (int code = writeAll(all)) return code;
    // The file transfer number follows the selection: -1 for none or for a PJLink setting.
    const int32_t result = PJSetGlimmoraFilerSettingNumber(index);
    if (result != NETSETRA_OK) return fail(resultText(result));
    // Choosing one of ours, or none, passes "", which clears the active PJLink setting.
    if (int code = markActivePjLink(pjlink ? settingRef(target).name : "")) return code;
    if (pjlink)
        std::printf("PJLink setting %s is active.\n", settingRef(target).name.c_str());
    else if (index < 0)
        std::printf("No setting is active now.\n");
    else
        std::printf("Setting %d is active: %s\n", index, settingName(all[index].record).c_str());
    return 0;
}

int removeSetting(const std::string& target) {
    std::vector<StoredSetting> all;
    std::string error;
    int index = 0;
    if (!loadAll(all, error)) return fail(error);
    int code = 0;
    if (!resolveTarget(target, all, index, error))
        return removePjLinkSetting(settingRef(target).name, code) ? code : fail(error, kUsageError);
    const std::string removedName = settingName(all[index].record);
    all.erase(all.begin() + index);
    if (int code = writeAll(all)) return code;
    // Display names live in the setting keys, which keep their numbers: the
    // names of the settings that moved up move with them.
    for (size_t i = index; i < all.size(); ++i) {
        const int32_t result =
            PJSetDeviceSettingName(static_cast<int32_t>(i), all[i].displayName.c_str());
        if (result != NETSETRA_OK) return fail(resultText(result));
    }
    const int16_t filer = filerNumber();
    // Example: with filer 3 and setting 1 removed, filer becomes 2; with filer 1 it is cleared;
    // with filer 0 it is left as it is.
    if (filer >= 0 && filer >= index) {
        const int32_t result = PJSetGlimmoraFilerSettingNumber(filer == index ? -1 : filer - 1);
        if (result != NETSETRA_OK) return fail(resultText(result));
    }
    // Groups drop the removed setting only after the list, display names and filer number are
    // stored.
    if (int code = updateGroups(removedName, std::nullopt)) return code;
    std::printf("Removed setting %d: %s\n", index, removedName.c_str());
    return 0;
}

// Whether a setting of either kind has that name (in any case).
bool settingExists(const std::string& name, std::string& error) {
    std::vector<StoredSetting> all;
    // error is set here too when either list cannot be read; the false result alone does not tell
    // that case from "not found".
    if (!loadAll(all, error)) return false;
    for (const auto& s : all)
        if (lanterra::fs::equalsNoCase(settingName(s.record), name)) return true;
    const auto pjlink = readPjLinkSettings(error);
    if (!pjlink) return false;
    if (findPjLinkSetting(*pjlink, name)) return true;
    error = "no device setting is named \"" + name + "\"";
    return false;
}

void printGroup(const DeviceGroup& g) {
    std::string members;
    // Members are joined with ", " in their stored order.
    for (const auto& m : g.members) members += (members.empty() ? "" : ", ") + m;
    std::printf("%s: %s\n", g.name.c_str(), members.c_str());
}

// group NAME [--add SETTING]... [--remove SETTING]...; groups.
int changeGroup(const std::vector<std::string>& args) {
    std::string error;
    auto groups = readDeviceGroups(error);
    if (!groups) return fail(error);
    // "groups" only prints, so it takes no further arguments.
    if (args[0] == "groups") {
        if (args.size() > 1) return fail("groups takes nothing more", kUsageError);
        for (const auto& g : *groups) printGroup(g);
        return 0;
    }
    // The group name must come right after "group" and must not look like an option.
    if (args.size() < 2 || args[1].empty() || args[1].rfind("--", 0) == 0)
        return fail("group needs the group's name", kUsageError);
    const std::string name = args[1];
    for (size_t i = 2; i < args.size(); ++i) {
        std::string option = args[i], value;
        const auto equals = option.find('=');
        // An option is either "--add=NAME" or "--add NAME"; a last option with no value fails.
        if (option.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option = option.substr(0, equals);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return fail(option + " needs a setting", kUsageError);
        }
        if (option == "--add") {
            // A member must name an existing setting of either kind; --remove fails when the
            // setting is not in the group.
            if (!settingExists(value, error)) return fail(error, kUsageError);
            addToGroup(*groups, name, value);
        } else if (option == "--remove") {
            if (!removeFromGroup(*groups, name, value))
                return fail("\"" + value + "\" is not in group \"" + name + "\"", kUsageError);
        } else {
            return fail("group takes --add and --remove, not " + option, kUsageError);
        }
    }
    // The groups are written only when an option was given; "group NAME" alone only prints the
    // group.
    if (args.size() > 2 && !writeDeviceGroups(*groups, error)) return fail(error);
    const DeviceGroup* group = findDeviceGroup(*groups, name);
    // A group with no members is shown as missing, with status 1.
    if (group == nullptr || group->members.empty())
        return fail("there is no group \"" + name + "\"", 1);
    printGroup(*group);
    return 0;
}

// Takes every "--group NAME" out of args; false with error set when one has
// no name.
bool takeGroups(std::vector<std::string>& args, std::vector<std::string>& groups,
                std::string& error) {
    for (size_t i = 0; i < args.size();) {
        std::string value;
        // i moves on only past arguments that are kept, since every taken pair or "--group="
        // argument is erased where it stands.
        if (args[i] == "--group" && i + 1 < args.size()) {
            value = args[i + 1];
            args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
        } else if (args[i].rfind("--group=", 0) == 0) {
            value = args[i].substr(std::string("--group=").size());
            args.erase(args.begin() + long(i));
        } else if (args[i] == "--group") {
            error = "--group needs a group name";
            return false;
        } else {
            ++i;
            continue;
        }
        // An empty name or one holding a newline is refused for both forms.
        if (value.empty() || value.find('\n') != std::string::npos) {
            error = "--group needs a group name";
            return false;
        }
        groups.push_back(value);
    }
    return true;
}

// The setting just added joins its groups.
int joinGroups(int code, const std::string& added, const std::vector<std::string>& names) {
    // A failed add passes its code through, and no group is touched.
    if (code != 0 || names.empty()) return code;
    std::string error;
    auto groups = readDeviceGroups(error);
    if (!groups) return fail(error);
    // The groups are written only after every name has been added.
    for (const auto& name : names) addToGroup(*groups, name, added);
    if (!writeDeviceGroups(*groups, error)) return fail(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (lanterra::version::versionAsked(argc, argv))
        return lanterra::version::printVersion("pjdevices");
    std::vector<std::string> args(argv + 1, argv + argc);
    // Group commands have their own parser and are handled before parseDeviceCommand sees them.
    if (!args.empty() && (args[0] == "group" || args[0] == "groups")) return changeGroup(args);
    std::vector<std::string> groups;
    std::string groupError;
    // Only add takes --group; the pairs are taken out first, so parseDeviceCommand never sees
    // them.
    if (!args.empty() && args[0] == "add" && !takeGroups(args, groups, groupError))
        return fail(groupError, kUsageError);
    std::string added, error;
    const auto command = parseDeviceCommand(args, error);
    if (!command) {
        std::fprintf(stderr, "pjdevices: %s\nTry pjdevices --help.\n", error.c_str());
        return kUsageError;
    }
    switch (command->action) {
        case Action::Help:
            std::fputs(kUsage, stdout);
            return 0;
        case Action::List:
            return listSettings(command->json);
        case Action::Add:
            // A --pjlink host chooses the PJLink list. Either add reports its name through added,
            // which joinGroups then uses.
            if (command->changes.pjlinkHost)
                return joinGroups(addPjLinkSetting(command->changes, added), added, groups);
            return joinGroups(addSetting(command->changes, added), added, groups);
        case Action::Edit:
            return editSetting(command->target, command->changes);
        case Action::Select:
            return selectSetting(command->target);
        case Action::Remove:
            return removeSetting(command->target);
        case Action::Export:
            return exportDevices(command->file);
        case Action::Import:
            return importDevices(command->file, command->replace);
    }
    // Reached only with an action the switch does not handle.
    return kUsageError;
}
