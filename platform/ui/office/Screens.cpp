#include "platform/ui/office/Screens.h"

#include <dlfcn.h>

#include <algorithm>

namespace lanterra::ui::office {

namespace {

// The show's screen index in the layout, or -1 for all screens.
int showIndex(const ScreenLayout& layout, int displaySetting) {
    const int count = static_cast<int>(layout.screens.size());
    if (displaySetting < 0) return -1;
    if (displaySetting == kAutomaticDisplay) {
        // Beside a built-in panel the show takes the other screen; the office
        // itself counts the external one as the first screen that is not built in.
        if (count < 2) return 0;
        return layout.builtIn == 0 ? 1 : 0;
    }
    const int chosen = displaySetting - 1;
    return chosen < count ? chosen : 0;
}

ScreenArea bounds(const std::vector<ScreenArea>& screens) {
    int left = screens.front().x, top = screens.front().y;
    int right = left + screens.front().width, bottom = top + screens.front().height;
    for (const auto& s : screens) {
        left = std::min(left, s.x);
        top = std::min(top, s.y);
        right = std::max(right, s.x + s.width);
        bottom = std::max(bottom, s.y + s.height);
    }
    return ScreenArea{left, top, right - left, bottom - top};
}

}  // namespace

std::optional<ScreenArea> showArea(const ScreenLayout& layout, int displaySetting) {
    if (layout.screens.empty()) return std::nullopt;
    const int index = showIndex(layout, displaySetting);
    if (index < 0) return bounds(layout.screens);
    return layout.screens[static_cast<size_t>(index)];
}

std::optional<ScreenArea> presenterArea(const ScreenLayout& layout, int displaySetting) {
    if (layout.screens.empty()) return std::nullopt;
    const int index = showIndex(layout, displaySetting);
    if (index < 0 || layout.screens.size() < 2) return showArea(layout, displaySetting);
    return layout.screens[index == 0 ? 1 : 0];
}

namespace {

// The office's window layer (VCL) is in the process already: its screen calls
// are found by their exported names, which have stayed the same from release
// to release. The rectangle they return is four longs, left, top, right and
// bottom inclusive; an empty one has right and bottom at kEmptyEdge.
struct OfficeRectangle {
    long left, top, right, bottom;
};
constexpr long kEmptyEdge = -32767;

using CountCall = unsigned (*)();
using AreaCall = OfficeRectangle (*)(unsigned);

template <typename Call>
Call officeCall(const char* name) {
    return reinterpret_cast<Call>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

ScreenLayout officeScreens() {
    static const auto count = officeCall<CountCall>("_ZN11Application14GetScreenCountEv");
    static const auto builtIn =
        officeCall<CountCall>("_ZN11Application23GetDisplayBuiltInScreenEv");
    static const auto area = officeCall<AreaCall>("_ZN11Application21GetScreenPosSizePixelEj");
    ScreenLayout layout;
    if (count == nullptr || area == nullptr) return layout;
    const unsigned screens = count();
    for (unsigned i = 0; i < screens; ++i) {
        const OfficeRectangle r = area(i);
        if (r.right == kEmptyEdge || r.bottom == kEmptyEdge) continue;
        layout.screens.push_back(ScreenArea{static_cast<int>(r.left), static_cast<int>(r.top),
                                            static_cast<int>(r.right - r.left + 1),
                                            static_cast<int>(r.bottom - r.top + 1)});
    }
    if (builtIn != nullptr) {
        const int index = static_cast<int>(builtIn());
        layout.builtIn = index < static_cast<int>(layout.screens.size()) ? index : 0;
    }
    return layout;
}

}  // namespace lanterra::ui::office
