#include "convoria/CaptureSupport.h"

#include <cstdlib>
#include <utility>

namespace lanterra::imgconv {

namespace {

std::string_view valueOf(const EnvironmentLookup& lookup, const char* name) {
    const char* value = lookup(name);
    return value ? std::string_view(value) : std::string_view();
}

// The first entry of a toolkit's backend list ("x11,wayland" tries X first).
bool firstBackendIs(std::string_view list, std::string_view backend) {
    return list.substr(0, list.find(',')) == backend;
}

// Whether the office's windows are X windows in a Wayland session: gen
// always draws on X (through XWayland), GTK and Qt only when told to.
bool toolkitOnX11(const EnvironmentLookup& lookup) {
    const std::string_view plugin = valueOf(lookup, "SAL_USE_VCLPLUGIN");
    const bool gtkOnX = firstBackendIs(valueOf(lookup, "GDK_BACKEND"), "x11");
    const bool qtOnX = firstBackendIs(valueOf(lookup, "QT_QPA_PLATFORM"), "xcb");
    if (plugin == "gen") return true;
    if (plugin.starts_with("gtk")) return gtkOnX;
    if (plugin.starts_with("qt") || plugin.starts_with("kf")) return qtOnX;
    // The office picks a plugin by the desktop: X only if either one it may
    // pick is told to use it.
    return gtkOnX && qtOnX;
}

std::function<CaptureBlock()>& testProbe() {
    static std::function<CaptureBlock()> probe;
    return probe;
}

}  // namespace

CaptureBlock captureBlockIn(const EnvironmentLookup& lookup) {
    const bool wayland = !valueOf(lookup, "WAYLAND_DISPLAY").empty() ||
                         valueOf(lookup, "XDG_SESSION_TYPE") == "wayland";
    if (wayland && !toolkitOnX11(lookup)) return CaptureBlock::Wayland;
    if (valueOf(lookup, "DISPLAY").empty()) return CaptureBlock::NoDisplay;
    return CaptureBlock::None;
}

CaptureBlock captureBlock() {
    if (const auto& probe = testProbe()) return probe();
    return captureBlockIn([](const char* name) { return std::getenv(name); });
}

void setCaptureProbeForTest(std::function<CaptureBlock()> probe) {
    testProbe() = std::move(probe);
}

}  // namespace lanterra::imgconv
