// Device settings of PJLink projectors. They live in a key of their own
// beside the device setting list, so the 564-byte records of that list, and
// every program reading them (the add-in's viewer targets among them), stay
// as they are; a PJLink projector is never one of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/Registry.h"

namespace lanterra::devset {

inline constexpr std::string_view kPjLinkStoreKey = "Software\\Orvane Lanterra\\PjLinkSetting";
inline constexpr int kPjLinkDefaultPort = 4352;
inline constexpr size_t kPjLinkMaxSettings = 256;
inline constexpr size_t kPjLinkMaxPassword = 32;

struct PjLinkSetting {
    std::string name;
    std::string host;
    int port = kPjLinkDefaultPort;
    std::string password;  // "" none; kept as the projector needs it for its digest
    bool active = false;   // the one pjctl reaches without a target (pjdevices select)
    bool operator==(const PjLinkSetting&) const = default;
};

// Every stored PJLink setting in order; nothing (error set) when the store
// cannot be read. No store yet is an empty list.
std::optional<std::vector<PjLinkSetting>> readPjLinkSettings(std::string& error);

// Replaces the stored list in one locked step; false with error set.
bool writePjLinkSettings(const std::vector<PjLinkSetting>& settings, std::string& error);

// The same on a hive snapshot, for a change made together with others.
std::vector<PjLinkSetting> pjLinkSettingsIn(const reg::Hive& hive);
void putPjLinkSettings(reg::Hive& hive, const std::vector<PjLinkSetting>& settings);

// The setting named name (in any case), if any.
std::optional<PjLinkSetting> findPjLinkSetting(const std::vector<PjLinkSetting>& settings,
                                               const std::string& name);

// The password in file: its first line, without the line end, 1 to 32
// printable characters without blanks. The password itself is never in the
// error.
std::optional<std::string> readPasswordFile(const std::string& path, std::string& error);

}  // namespace lanterra::devset
