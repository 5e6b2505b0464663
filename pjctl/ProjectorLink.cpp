/*
 * Turns a target into a DeviceAddress, then opens a PJLink session or a libquorvex connection,
 * runs the command on it and closes it. A target is an explicit network, serial or PJLink address,
 * a stored setting named by name or number, or the active setting. Settings come from two lists:
 * the library's own, read by index, and the PJLink ones read through devset. allSettings returns
 * both, the library's own first. saveNetworkSetting adds a network setting by writing the whole
 * list back, and PasswordFile adds a PJLink password read once from a file.
 */
#include "pjctl/ProjectorLink.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "netsetra/DevSettingStore.h"
#include "netsetra/PjLinkSettings.h"
#include "netsetra/StoredDevices.h"
#include "netsetra/include/netsetra.h"
#include "netsetra/tool/DeviceArgs.h"
#include "pjctl/ExitCodes.h"
#include "pjctl/ProjectorCommands.h"
#include "pjlink/include/lanterra_pjlink.h"
#include "platform/fs/NoCase.h"
#include "quorvex/include/quorvex.h"

namespace lanterra::pjctl::tool {

namespace {

// PJCommDevCheckOpenStatus returns this while the link is still coming up, 0 once it is up.
constexpr int kStillConnecting = -1;
// How long the link may take to come up. A shorter --timeout ends the
// command first.
constexpr int kOpenWaitMs = 5000;
// At 20 ms per poll, the 5000 ms open wait allows about 250 checks.
constexpr auto kOpenPoll = std::chrono::milliseconds(20);

// The setting's fixed-size char arrays may lack a terminator. strnlen caps the copy at room, so a
// full 16-byte field gives 16 characters.
std::string field(const char* text, size_t room) {
    return std::string(text, strnlen(text, room));
}

Failure noDevice(const std::string& message) {
    return Failure{kExitNoDevice, std::nullopt, message};
}

// A serial setting's CommPort counts from 0, so 0 gives "COM1", and a speed of 0 takes
// kDefaultSerialSpeed. A nonzero LanType picks HostName over LanAddress. Every other SelectDevice
// value is treated as network.
DeviceAddress fromSetting(const DeviceSetting& s) {
    switch (s.SelectDevice) {
        case NETSETRA_SERIAL:
            return {PJ_DEVICE_SERIAL, "COM" + std::to_string(s.CommPort + 1),
                    std::to_string(s.HistSpeed ? s.HistSpeed : kDefaultSerialSpeed), std::nullopt};
        case NETSETRA_USB:
            // USB settings keep their USB number in the port field.
            return {PJ_DEVICE_USB, "USB" + std::to_string(s.LanPortNo), "", std::nullopt};
        default:
            return {PJ_DEVICE_NETWORK,
                    s.LanType ? field(s.HostName, sizeof s.HostName)
                              : field(s.LanAddress, sizeof s.LanAddress),
                    std::to_string(s.LanPortNo), std::nullopt};
    }
}

bool readSetting(int index, DeviceSetting& s, Failure& failure) {
    if (PJGetDeviceSetting(index, &s) == NETSETRA_OK) return true;
    failure = noDevice("device setting " + std::to_string(index) + " cannot be read");
    return false;
}

// A setting by name (any case), by number, or by "name:NAME" for a setting
// whose name is itself a number.
DeviceAddress fromPjLinkSetting(const devset::PjLinkSetting& s) {
    // Kind 0 and an empty parameter are unused here; a set pjlink member is what sends runOnDevice
    // down the PJLink path.
    return DeviceAddress{0, s.host, "", PjLinkAddress{s.host, s.port, s.password}};
}

// A settings file that cannot be read or is corrupt is said so, with its
// path, before anything in it is looked for: it is no empty list.
bool storeReadable(Failure& failure, const std::string& context = "") {
    // The hive is discarded: only whether the store can be read is checked.
    reg::Hive hive;
    std::string error;
    if (devset::readStoreHive(hive, error)) return true;
    failure = noDevice(context + error);
    return false;
}

// A setting of either kind by name, number or "name:NAME", from one reading
// of the store: a group of 40 settings is resolved in 40 readings, not one
// per setting passed on the way.
std::optional<DeviceAddress> namedSetting(const std::string& given, Failure& failure) {
    std::string error;
    const auto stored = devset::readStoredDevices(error);
    if (!stored) {
        failure = noDevice(error);
        return std::nullopt;
    }
    // PJLink settings are searched first, by name only. A number picks one of the library's own
    // settings only when it is below their count. Otherwise the text is matched as a name, so "3"
    // with two own settings looks for a setting named "3".
    const devset::SettingRef ref = devset::settingRef(given);
    const std::string& wanted = ref.name;
    // Names are unique over both lists (pjdevices sees to it).
    if (const auto pjlink = devset::findPjLinkSetting(stored->pjlink, wanted))
        return fromPjLinkSetting(*pjlink);
    const auto& own = stored->own;
    // An empty store gets its own message, which points to pjdevices add.
    if (own.empty() && stored->pjlink.empty()) {
        failure = noDevice("no device settings are stored (see pjdevices add)");
        return std::nullopt;
    }
    if (ref.number && size_t(*ref.number) < own.size()) return fromSetting(own[*ref.number].record);
    for (const auto& s : own)
        if (fs::equalsNoCase(devset::settingNameOf(s.record), wanted)) return fromSetting(s.record);
    failure = noDevice("no device setting is named \"" + wanted + "\" (see pjdevices list)");
    return std::nullopt;
}

// The setting chosen for file transfer, else the one marked current, else
// the PJLink setting made the active one (pjdevices select keeps only one of
// them; an application that picks one of ours later wins).
std::optional<DeviceAddress> activeSetting(Failure& failure) {
    // The none failure is built first but used only when every source comes up empty.
    const Failure none = noDevice(
        "no projector given: name one with --host, --serial or --device, or make a device "
        "setting the active one (pjdevices select)");
    if (!storeReadable(failure)) return std::nullopt;
    const int count = std::max(0, PJGetDeviceCount());
    int16_t chosen = -1;
    // The order is the file-transfer setting when its number is in range, then the first setting
    // with Current 1, then the first active PJLink setting. A read error in the PJLink list is
    // dropped and ends in the none failure.
    if (PJGetGlimmoraFilerSettingNumber(&chosen) == NETSETRA_OK && chosen >= 0 && chosen < count) {
        DeviceSetting s{};
        if (!readSetting(chosen, s, failure)) return std::nullopt;
        return fromSetting(s);
    }
    for (int i = 0; i < count; ++i) {
        DeviceSetting s{};
        if (!readSetting(i, s, failure)) return std::nullopt;
        if (s.Current == 1) return fromSetting(s);
    }
    std::string error;
    if (const auto pjlink = devset::readPjLinkSettings(error))
        for (const auto& p : *pjlink)
            if (p.active) return fromPjLinkSetting(p);
    failure = none;
    return std::nullopt;
}

// An open that failed, saying which host or port it was about.
Failure openFailure(int function, int code, const DeviceAddress& device) {
    // Only two cases get a new message: a network host that cannot be found, and a serial or USB
    // port that is missing or refuses the speed, for example "COM3" at 9600.
    Failure failure = libraryFailure(function, code);
    if (code == PJ_ERR_HOST_NOT_FOUND && device.kind == PJ_DEVICE_NETWORK)
        failure.message = "The host name \"" + device.address + "\" cannot be found.";
    if (code == PJ_ERR_PORT_NOT_SUPPORTED && device.kind != PJ_DEVICE_NETWORK)
        failure.message = "There is no serial port " + device.address + " (or it does not take " +
                          device.parameter + " bit/s).";
    return failure;
}

}  // namespace

// A PJLink target is given no password here; PasswordFile::addTo may add one later. ActiveSetting,
// and any value outside the switch, falls through to activeSetting.
std::optional<DeviceAddress> resolveTarget(const Target& target, Failure& failure) {
    switch (target.link) {
        case Link::Network:
            return DeviceAddress{PJ_DEVICE_NETWORK, target.address, std::to_string(target.port),
                                 std::nullopt};
        case Link::Serial:
            return DeviceAddress{PJ_DEVICE_SERIAL, target.address, std::to_string(target.speed),
                                 std::nullopt};
        case Link::Device:
            return namedSetting(target.device, failure);
        case Link::PjLink:
            return DeviceAddress{0, target.address, "",
                                 PjLinkAddress{target.address, target.port, ""}};
        case Link::ActiveSetting:
            break;
    }
    return activeSetting(failure);
}

std::optional<std::vector<NamedDevice>> allSettings(Failure& failure) {
    if (!storeReadable(failure, "--all: ")) return std::nullopt;
    // A negative count from the library is treated as none.
    const int count = std::max(0, PJGetDeviceCount());
    std::string error;
    const auto pjlink = devset::readPjLinkSettings(error);
    if (!pjlink) {
        failure = noDevice("--all: " + error);
        return std::nullopt;
    }
    if (count == 0 && pjlink->empty()) {
        failure = noDevice("--all: no device settings are stored (see pjdevices add)");
        return std::nullopt;
    }
    std::vector<NamedDevice> all;
    // One setting that cannot be read fails the whole list, so --all never runs on a partial list.
    for (int i = 0; i < count; ++i) {
        DeviceSetting s{};
        if (!readSetting(i, s, failure)) return std::nullopt;
        all.push_back({field(s.SettingName, sizeof s.SettingName), fromSetting(s)});
    }
    // PJLink settings after ours.
    for (const auto& s : *pjlink) all.push_back({s.name, fromPjLinkSetting(s)});
    return all;
}

std::optional<Failure> saveNetworkSetting(const std::string& name, const std::string& address,
                                          int port) {
    Failure failure;
    if (!storeReadable(failure, "--save: ")) return failure;
    // A negative count is taken as 0, so that an empty store still gets its first setting.
    int count = PJGetDeviceCount();
    if (count < 0) count = 0;
    // The check uses >= so that room stays for the terminator: a name exactly NETSETRA_NAME_SIZE
    // long is refused.
    if (name.size() >= NETSETRA_NAME_SIZE || address.size() >= NETSETRA_ADDRESS_SIZE)
        return Failure{kExitUsage, std::nullopt, "--save: the name or the address is too long"};
    if (count >= NETSETRA_MAX_SETTINGS)
        return noDevice("--save: the list holds " + std::to_string(NETSETRA_MAX_SETTINGS) +
                        " device settings already");
    // The list gets one extra value-initialized slot, and every existing setting is read into it
    // first. The whole list is then written back at once with the new one last.
    std::vector<DeviceSetting> all(size_t(count) + 1);
    for (int i = 0; i < count; ++i) {
        if (!readSetting(i, all[size_t(i)], failure)) return failure;
        // Names are compared without case, so "Hall" is refused when "hall" exists.
        if (fs::equalsNoCase(field(all[size_t(i)].SettingName, sizeof all[size_t(i)].SettingName),
                             name))
            return Failure{kExitUsage, std::nullopt,
                           "--save: a device setting is named \"" + name + "\" already"};
    }
    DeviceSetting& added = all.back();
    std::snprintf(added.SettingName, sizeof added.SettingName, "%s", name.c_str());
    added.SelectDevice = NETSETRA_LAN;
    std::snprintf(added.LanAddress, sizeof added.LanAddress, "%s", address.c_str());
    added.LanPortNo = uint32_t(port);
    added.HistSpeed = kDefaultSerialSpeed;
    if (PJSetDeviceSettingAll(count + 1, all.data()) != NETSETRA_OK)
        return noDevice("--save: the device settings cannot be written");
    return std::nullopt;
}

// Only a PJLink device with no password of its own is filled, and only when a file was given. The
// file is read once and kept in password_, so every later device, as under --all, reuses it; a
// read failure returns false with failure set.
bool PasswordFile::addTo(DeviceAddress& device, Failure& failure) {
    if (!device.pjlink || !device.pjlink->password.empty() || path_.empty()) return true;
    if (!password_) {
        password_ = readPasswordFile(path_, failure);
        if (!password_) return false;
    }
    device.pjlink->password = *password_;
    return true;
}

// On the PJLink path the reply timeout, else kOpenWaitMs, limits the open and each later command.
// On both paths the connection is closed whether the command failed or not, and the command's
// failure is what is returned.
std::optional<Failure> runOnDevice(const DeviceAddress& device, const Request& request,
                                   Report& report) {
    Failure failure;
    if (device.pjlink) {
        const auto session =
            openPjLink(*device.pjlink, request.replyTimeoutMs.value_or(kOpenWaitMs), failure);
        if (!session) return failure;
        auto commandFailure = runOnPjLink(*session, request, report);
        PjLinkClose(*session);
        return commandFailure;
    }
    // The protocol is written before the open, so it is in the report even when the open fails.
    report.values()["protocol"] = "quorvex";
    const auto number = openDevice(device, kOpenWaitMs, failure);
    if (!number) return failure;
    auto commandFailure = runOnProjector(*number, request, report);
    PJCommDevClose(*number);
    return commandFailure;
}

// Only a network open waits inside the library; a serial or USB open is passed 0. The status is
// then polled every 20 ms until the same waitMs runs out.
std::optional<int> openDevice(const DeviceAddress& device, int waitMs, Failure& failure) {
    const int wait = device.kind == PJ_DEVICE_NETWORK ? waitMs : 0;
    const int number =
        PJCommDevOpen(device.kind, device.address.c_str(), device.parameter.c_str(), wait);
    if (number < 0) {
        failure = openFailure(PJ_FUNC_COMMDEV_OPEN, number, device);
        return std::nullopt;
    }
    // A link still coming up is given the rest of the wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    int status = PJCommDevCheckOpenStatus(number);
    while (status == kStillConnecting && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(kOpenPoll);
        status = PJCommDevCheckOpenStatus(number);
    }
    if (status == 0) return number;
    failure = openFailure(PJ_FUNC_COMMDEV_CHECK_OPEN_STATUS, status, device);
    // A link still connecting at the deadline gets a timeout message of its own, and the half-open
    // connection is closed before the failure is returned.
    if (status == kStillConnecting)
        failure.message = "The projector did not answer the connection in time.";
    PJCommDevClose(number);
    return std::nullopt;
}

}  // namespace lanterra::pjctl::tool
