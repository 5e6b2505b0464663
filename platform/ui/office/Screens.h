// The screens the office lays its windows on, and which of them a slide show
// and its presenter console take. The office's window layer answers for every
// plugin (X11 with its monitors, Wayland outputs), so nothing here asks the
// display server itself.
#pragma once

#include <optional>
#include <vector>

namespace lanterra::ui::office {

struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenArea&) const = default;
};

// What the office tells of its screens: their areas in its order, and which
// one is the built-in panel (the one an "automatic" show avoids).
struct ScreenLayout {
    std::vector<ScreenArea> screens;
    int builtIn = 0;
};

// The slide show's display setting: 0 picks the external screen by itself,
// N > 0 is the N-th screen, a negative value all screens at once.
constexpr int kAutomaticDisplay = 0;

// The area a show with that display setting fills: the screen that is not the
// built-in one when the choice is automatic (the built-in one when it is the
// only one), the chosen screen (the first when it is gone), or every screen's
// bounds. Nothing when the layout has no screens.
std::optional<ScreenArea> showArea(const ScreenLayout& layout, int displaySetting);

// Where the presenter looks during that show: with two screens or more the
// console's screen, the first one the show leaves free; else the show's.
std::optional<ScreenArea> presenterArea(const ScreenLayout& layout, int displaySetting);

// The office's screens, asked on its main thread; an empty layout where the
// office's window layer is not loaded in this process.
ScreenLayout officeScreens();

}  // namespace lanterra::ui::office
