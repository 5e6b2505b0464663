/*
 * Checks showArea and presenterArea against a table of layouts and display settings, and checks
 * that officeScreens reports no screens when the office's window layer is not in the test process.
 */
#include <gtest/gtest.h>

#include "platform/ui/office/Screens.h"

namespace lanterra::ui::office {
namespace {

const ScreenArea kPanel{0, 0, 1366, 768};
const ScreenArea kProjector{1366, 0, 1024, 768};
const ScreenArea kWide{0, 0, 2560, 1080};

struct Case {
    const char* what;
    ScreenLayout layout;
    int display;
    std::optional<ScreenArea> show, presenter;
};

class ShowScreenTest : public ::testing::TestWithParam<Case> {};

TEST_P(ShowScreenTest, ShowAndPresenterAreas) {
    const Case& c = GetParam();
    EXPECT_EQ(showArea(c.layout, c.display), c.show) << c.what;
    EXPECT_EQ(presenterArea(c.layout, c.display), c.presenter) << c.what;
}

// Setting 2 on a single screen gives index 1, which is past the list, so the first screen is used
// and the presenter shares it. Setting -1 gives bounds from x 0 to 1366 + 1024 = 2390 with height
// 768.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ShowScreenTest,
    ::testing::Values(
        Case{"automatic: the screen beside the built-in panel",
             {{kPanel, kProjector}, 0},
             0,
             kProjector,
             kPanel},
        Case{"automatic with the built-in panel second",
             {{kProjector, kPanel}, 1},
             0,
             kProjector,
             kPanel},
        // A Wayland desktop with a wide first output: the show is not fitted
        // to the first output just because it is listed first.
        Case{"automatic, wide output built in", {{kWide, kProjector}, 0}, 0, kProjector, kWide},
        Case{"automatic on one screen", {{kPanel}, 0}, 0, kPanel, kPanel},
        Case{"the first screen chosen", {{kPanel, kProjector}, 0}, 1, kPanel, kProjector},
        Case{"the second screen chosen", {{kPanel, kProjector}, 0}, 2, kProjector, kPanel},
        Case{"a chosen screen that is gone", {{kPanel}, 0}, 2, kPanel, kPanel},
        Case{"all screens",
             {{kPanel, kProjector}, 0},
             -1,
             ScreenArea{0, 0, 2390, 768},
             ScreenArea{0, 0, 2390, 768}},
        Case{"no screens known", {{}, 0}, 0, std::nullopt, std::nullopt}));

// dlsym finds none of the office's screen calls in this process, so the layout stays empty.
TEST(OfficeScreensTest, WithoutTheOfficeInTheProcessNoScreenIsMadeUp) {
    EXPECT_TRUE(officeScreens().screens.empty());
}

}  // namespace
}  // namespace lanterra::ui::office
