// The command line of pjdevices: what to do and which fields to change, with
// every value checked before the list is touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "netsetra/include/netsetra.h"

namespace lanterra::devset {

enum class Action { Help, List, Add, Edit, Select, Remove, Export, Import };

struct DeviceChanges {
    std::optional<std::string> name;         // SettingName
    std::optional<std::string> displayName;  // DevSettingName
    std::optional<uint8_t> device;           // SelectDevice
    std::optional<uint8_t> commPort;         // 0-based
    std::optional<uint32_t> speed;
    std::optional<std::string> lanAddress;  // sets LanType 0
    std::optional<std::string> hostName;    // sets LanType 1
    std::optional<uint32_t> lanPort;
    std::optional<uint32_t> usbNumber;
    std::optional<bool> autoSearch;
    // A PJLink setting's: where it is reached and its password.
    std::optional<std::string> pjlinkHost;
    std::optional<uint32_t> pjlinkPort;
    std::optional<std::string> passwordFile;
    bool noPassword = false;
    bool any() const;
    // Whether any option is one only a setting of ours has.
    bool anyOwnOnly() const;
};

struct DeviceCommand {
    Action action = Action::Help;
    std::string target;  // edit, select, remove: an index or a setting name; "none" for select
    DeviceChanges changes;
    bool json = false;     // list --json
    std::string file;      // export, import
    bool replace = false;  // import --replace
};

// Parses the arguments after the program name; an option's value follows it
// or is joined to it with "=" (--name=Hall). On a bad value or an unknown
// option the result is empty and error says what is wrong.
std::optional<DeviceCommand> parseDeviceCommand(const std::vector<std::string>& args,
                                                std::string& error);

// The single value checks, each giving the stored form or an error text.
std::optional<std::string> parseLanAddress(const std::string& text, std::string& error);
std::optional<uint32_t> parseLanPort(const std::string& text, std::string& error);
std::optional<uint8_t> parseSerialPort(const std::string& text, std::string& error);
std::optional<uint32_t> parseSpeed(const std::string& text, std::string& error);
std::optional<uint32_t> parseUsbNumber(const std::string& text, std::string& error);

// A fresh setting as an empty setting key reads.
DeviceSetting defaultSetting();
// Whether the changes suit the setting they go into (--port only for LAN,
// --speed only for serial, counting the device kind after the change).
bool changesFit(const DeviceChanges& changes, const DeviceSetting& setting, std::string& error);
void applyChanges(const DeviceChanges& changes, DeviceSetting& setting);
// The name of an added setting that was given none: where it is reached.
std::string defaultName(const DeviceSetting& setting);
// One line for the list: device kind and where it is reached.
std::string describeSetting(const DeviceSetting& setting);

// How a SETTING argument names a setting: digits give its number, anything
// else its name, matched without regard to case; "name:TEXT" is always a
// name, for a setting whose name is a number.
constexpr const char* kByNamePrefix = "name:";
struct SettingRef {
    std::optional<int> number;
    std::string name;
};
SettingRef settingRef(const std::string& target);

extern const char* const kUsage;

}  // namespace lanterra::devset
