/*
 * Picks host folders for the registry and for ports: beneath $LANTERRA_ROOT when it is set and not
 * empty, otherwise the config folder plus "lanterra", and /dev.
 */
#include <cstdlib>

#include "platform/fs/FileSystem.h"

namespace lanterra::fs {

namespace {
std::filesystem::path envPath(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::filesystem::path(v) : std::filesystem::path();
}
}  // namespace

std::optional<std::filesystem::path> sandboxRoot() {
    auto root = envPath("LANTERRA_ROOT");
    if (root.empty()) return std::nullopt;
    return root;
}

std::filesystem::path registryFolder() {
    if (auto root = sandboxRoot()) return *root / "registry";
    auto config = envPath("XDG_CONFIG_HOME");
    // With HOME unset too, this yields the relative path ".config/lanterra".
    if (config.empty()) config = envPath("HOME") / ".config";
    return config / "lanterra";
}

std::filesystem::path portsFolder() {
    if (auto root = sandboxRoot()) return *root / "ports";
    return "/dev";
}

}  // namespace lanterra::fs
