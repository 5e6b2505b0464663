// Where the slide show's window can be captured: the sessions presenters run
// the office in, told apart by the environment the office itself gets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "convoria/CaptureSupport.h"

namespace lanterra::imgconv {
namespace {

// One environment and the block the table expects for it; name becomes the test's name.
struct SessionCase {
    const char* name;
    std::map<std::string, std::string> environment;
    CaptureBlock expected;
};

class Sessions : public ::testing::TestWithParam<SessionCase> {};

TEST_P(Sessions, TellWhetherTheShowCanBeCaptured) {
    const SessionCase& c = GetParam();
    // Serves the case's map as the environment: a variable missing from the map reads as null,
    // which is not the same as the empty value in EmptyDisplay.
    const auto lookup = [&c](const char* name) -> const char* {
        const auto found = c.environment.find(name);
        return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(captureBlockIn(lookup), c.expected);
}

// Only whether these variables are present matters to the cases, not what they hold.
const std::string kX = ":0";
const std::string kWl = "wayland-1";

// By the table, an unset or empty $DISPLAY blocks capture even when Wayland is running. With
// $DISPLAY and no sign of Wayland (no WAYLAND_DISPLAY and no XDG_SESSION_TYPE=wayland) capture is
// allowed. With Wayland, the "gen" plugin allows it; gtk3 allows it only when GDK_BACKEND lists
// x11 first; kf5 only when QT_QPA_PLATFORM is xcb. When no plugin is named, both toolkits must be
// sent to X11.
INSTANTIATE_TEST_SUITE_P(
    Desktops, Sessions,
    ::testing::Values(
        SessionCase{"X11", {{"DISPLAY", kX}}, CaptureBlock::None},
        SessionCase{
            "X11Gtk3", {{"DISPLAY", kX}, {"SAL_USE_VCLPLUGIN", "gtk3"}}, CaptureBlock::None},
        SessionCase{"X11Kf5", {{"DISPLAY", kX}, {"SAL_USE_VCLPLUGIN", "kf5"}}, CaptureBlock::None},
        SessionCase{"Headless", {}, CaptureBlock::NoDisplay},
        SessionCase{"EmptyDisplay", {{"DISPLAY", ""}}, CaptureBlock::NoDisplay},
        // GNOME on Wayland: XWayland's $DISPLAY is there, but GTK draws on
        // Wayland unless told otherwise.
        SessionCase{"WaylandGtk3",
                    {{"DISPLAY", kX}, {"WAYLAND_DISPLAY", kWl}, {"SAL_USE_VCLPLUGIN", "gtk3"}},
                    CaptureBlock::Wayland},
        SessionCase{"WaylandPluginChosenByTheDesktop",
                    {{"DISPLAY", kX}, {"WAYLAND_DISPLAY", kWl}},
                    CaptureBlock::Wayland},
        SessionCase{"WaylandSessionTypeOnly",
                    {{"DISPLAY", kX}, {"XDG_SESSION_TYPE", "wayland"}},
                    CaptureBlock::Wayland},
        SessionCase{"WaylandWithoutXWayland",
                    {{"WAYLAND_DISPLAY", kWl}, {"SAL_USE_VCLPLUGIN", "gen"}},
                    CaptureBlock::NoDisplay},
        SessionCase{"WaylandKf5",
                    {{"DISPLAY", kX},
                     {"WAYLAND_DISPLAY", kWl},
                     {"SAL_USE_VCLPLUGIN", "kf5"},
                     {"QT_QPA_PLATFORM", "wayland"}},
                    CaptureBlock::Wayland},
        // Windows drawn through XWayland are X windows.
        SessionCase{"WaylandGen",
                    {{"DISPLAY", kX}, {"WAYLAND_DISPLAY", kWl}, {"SAL_USE_VCLPLUGIN", "gen"}},
                    CaptureBlock::None},
        SessionCase{"WaylandGtk3ToldX11",
                    {{"DISPLAY", kX},
                     {"WAYLAND_DISPLAY", kWl},
                     {"SAL_USE_VCLPLUGIN", "gtk3"},
                     {"GDK_BACKEND", "x11,wayland"}},
                    CaptureBlock::None},
        SessionCase{"WaylandGtk3TriesWaylandFirst",
                    {{"DISPLAY", kX},
                     {"WAYLAND_DISPLAY", kWl},
                     {"SAL_USE_VCLPLUGIN", "gtk3"},
                     {"GDK_BACKEND", "wayland,x11"}},
                    CaptureBlock::Wayland},
        SessionCase{"WaylandKf5ToldXcb",
                    {{"DISPLAY", kX},
                     {"WAYLAND_DISPLAY", kWl},
                     {"SAL_USE_VCLPLUGIN", "kf5"},
                     {"QT_QPA_PLATFORM", "xcb"}},
                    CaptureBlock::None},
        // With the plugin left to the desktop, both toolkits must be told.
        SessionCase{"WaylandOnlyGtkToldX11",
                    {{"DISPLAY", kX}, {"WAYLAND_DISPLAY", kWl}, {"GDK_BACKEND", "x11"}},
                    CaptureBlock::Wayland},
        SessionCase{"WaylandBothToolkitsToldX11",
                    {{"DISPLAY", kX},
                     {"WAYLAND_DISPLAY", kWl},
                     {"GDK_BACKEND", "x11"},
                     {"QT_QPA_PLATFORM", "xcb"}},
                    CaptureBlock::None}),
    [](const auto& info) { return std::string(info.param.name); });

// A probe set for a test overrides the environment; passing nullptr restores the answer drawn from
// the real process environment through getenv.
TEST(CaptureProbe, ATestsAnswerStandsUntilItIsTakenBack) {
    setCaptureProbeForTest([] { return CaptureBlock::Wayland; });
    EXPECT_EQ(captureBlock(), CaptureBlock::Wayland);
    setCaptureProbeForTest(nullptr);
    EXPECT_EQ(captureBlock(), captureBlockIn([](const char* name) { return std::getenv(name); }));
}

}  // namespace
}  // namespace lanterra::imgconv
