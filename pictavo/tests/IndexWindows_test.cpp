// The logic of the progress, overwrite, splash and options windows.
#include <gtest/gtest.h>

#include "pictavo/IniFile.h"
#include "pictavo/Resource.h"
#include "pictavo/frmBar.h"
#include "pictavo/frmIndexOption.h"
#include "pictavo/frmIndexOwrite.h"
#include "pictavo/frmSplash.h"
#include "pictavo/tests/IndexSandbox.h"

namespace lanterra::pictavo {
namespace {

using testing::IndexSandbox;

// ShortenPath caps a path at 48 characters. It keeps the part from the last backslash on and fills
// the room left with the path's head followed by "...".
TEST(ShortenPath, KeepsTheFileNameAndCutsTheMiddle) {
    const std::string folder = "C:\\" + std::string(55, 'f') + "\\";  // 59 characters
    const std::string path = folder + "DEMO0001.JPG";
    // The path is 71 characters long. The tail "\DEMO0001.JPG" (13) and "..." (3) take 16 of the
    // 48, which leaves the first 32 characters of the head.
    EXPECT_EQ(ShortenPath(path), path.substr(0, 32) + "...\\DEMO0001.JPG");
    EXPECT_EQ(ShortenPath(path).size(), 48u);
    EXPECT_EQ(ShortenPath(std::string(48, 'a')), std::string(48, 'a'));
    // With no backslash at all, the path is simply cut to its first 48 characters.
    EXPECT_EQ(ShortenPath(std::string(60, 'a')), std::string(48, 'a'));
    const std::string longName = "C:\\a\\" + std::string(50, 'n');
    // A tail of 51 characters already exceeds 48, so it stands alone and longer than the cap.
    EXPECT_EQ(ShortenPath(longName), "\\" + std::string(50, 'n'));  // no room before it
    const std::string tight = "C:\\x\\" + std::string(44, 'n');     // 45 from the "\" on
    // A 45-character tail plus "..." fills all 48 characters with no room for any head character,
    // so the tail is returned without dots.
    EXPECT_EQ(ShortenPath(tight), "\\" + std::string(44, 'n'));
}

class WindowsTest : public IndexSandbox {};

// A percent above 100 is shown as 100, and the second line is shortened with ShortenPath. Showing
// and hiding each log one progress event, and the event text joins both lines with a newline.
TEST_F(WindowsTest, ProgressRecordsWhatItShows) {
    auto& bar = progressWindow();
    bar.ShowProgress("Caption", "First", "C:\\" + std::string(60, 'x') + "\\F.JPG", 150);
    EXPECT_TRUE(bar.visible());
    EXPECT_EQ(bar.percent(), 100);
    EXPECT_EQ(bar.line2().size(), 48u);
    bar.Hide();
    const auto shown = events("progress");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "Caption");
    EXPECT_EQ(shown[0].text, "First\n" + bar.line2());
}

// Each button maps to a stored answer: 0 overwrite, 1 automatic save, 2 skip, and -1 for Cancel,
// Escape or any unknown text. Only the "All" buttons clear ask.
TEST_F(WindowsTest, OverwriteButtonsStoreAnswerAndAskAgain) {
    const struct {
        const char* answer;
        int16_t stored;
        bool ask;
    } cases[] = {
        {"Overwrite", 0, true},
        {"Overwrite All", 0, false},
        {"Automatically Save", 1, true},
        {"Automatically Save All", 1, false},
        {"Skip", 2, true},
        {"Skip All", 2, false},
        {"Cancel", -1, true},
        {"Escape", -1, true},
        {"nonsense", -1, true},
    };
    for (const auto& c : cases) {
        // The state is reset for each case because an "All" answer clears ask for every later
        // question.
        ResetOverwriteState();
        answers(std::string(c.answer) + "\n");
        EXPECT_EQ(overwriteDialog().ShowQuestion("Q?", "#1 E:\\X.JPG"), c.stored) << c.answer;
        EXPECT_EQ(overwriteState().ask, c.ask) << c.answer;
    }
}

// With language offset 0 the dialog caption and buttons use texts from GetText with that offset,
// while the English "Skip All" is still accepted. The second question is shown even though the
// first answer cleared ask, so ShowQuestion does not check ask itself.
TEST_F(WindowsTest, OverwriteDialogInJapaneseTakesEitherCaption) {
    app().languageOffset = 0;
    answers("Skip All\n" + GetText(msg::kOverwriteAllButton, 0) + "\n");
    EXPECT_EQ(overwriteDialog().ShowQuestion("Q", "L"), 2);
    EXPECT_EQ(overwriteDialog().ShowQuestion("Q", "L"), 0);
    EXPECT_EQ(events("dialog", "frmIndexOwrite")[0].caption, GetText(msg::kOverwriteCaption, 0));
}

// With no answers left the dialog takes its default, which is to skip and clear ask. That keeps
// every file already on the drive, and the logged event is marked as defaulted.
TEST_F(WindowsTest, OverwriteWithoutAnswersKeepsWhatIsOnTheDrive) {
    EXPECT_EQ(overwriteDialog().ShowQuestion("Q", "L"), 2);
    EXPECT_FALSE(overwriteState().ask);
    const auto asked = events("dialog", "frmIndexOwrite");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].defaulted);
    // Seven buttons: the six answer buttons from the case table above plus Cancel.
    EXPECT_EQ(asked[0].buttons.size(), 7u);
}

// Show and Close each log one event.
TEST_F(WindowsTest, SplashShowsTheProgramVersion) {
    splashWindow().Show("PowerPoint 2003");
    splashWindow().Close();
    const auto shown = events("dialog", "frmSplash");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "PowerPoint File Importation");
    EXPECT_EQ(shown[0].text, "PowerPoint 2003 Starting...");
}

// The settings are loaded into the dialog controls. Thumbnail code 22 has no resolution item, so
// item 0 is chosen. Format 75 with 8 bits is item 7. An autoTimer of 3725 seconds means 1 h, 2 min
// and 5 s, with minutes and seconds padded to two digits.
TEST_F(WindowsTest, OptionsOpenFromTheSettings) {
    auto& s = settings();
    s.viewThumbnailBase = 22;
    s.autoTimer = 3725;
    s.formatCode = 75;
    s.bitsPerPixel = 8;
    frmIndexOption dialog;
    dialog.Load();
    EXPECT_EQ(dialog.resolutionItem(), 0);  // code 22 has no item
    EXPECT_EQ(dialog.formatItem(), 7);
    EXPECT_FALSE(dialog.followDevice());
    EXPECT_EQ(dialog.timeBoxes(), (std::array<std::string, 3>{"1", "02", "05"}));
    EXPECT_EQ(dialog.scrollValue(), 3725);

    s.viewThumbnailBase = 11;
    s.autoTimer = -1;
    // An autoTimer of -1 selects follow-device and disables the time boxes, whose duration then
    // reads as the five-second minimum.
    dialog.Load();
    EXPECT_EQ(dialog.resolutionItem(), 4);
    EXPECT_TRUE(dialog.followDevice());
    EXPECT_FALSE(dialog.durationEnabled());
    EXPECT_EQ(dialog.Duration(), 5);
}

// OK stores hours, minutes and seconds as seconds only within 5 to 32767, and stores -1 otherwise.
// For example 9:06:07 is 32400 + 360 + 7 = 32767, and one more second fails. Stray letters are
// skipped and empty boxes count as zero, so "1x0" minutes gives 600.
TEST_F(WindowsTest, DurationIsStoredOnlyFromFiveTo32767Seconds) {
    const struct {
        const char *h, *m, *s;
        int16_t stored;
    } cases[] = {
        {"0", "00", "04", -1}, {"0", "00", "05", 5}, {"9", "06", "07", 32767},
        {"9", "06", "08", -1}, {"", "", "", -1},     {"0", "1x0", "", 600},
    };
    for (const auto& c : cases) {
        frmIndexOption dialog;
        dialog.Load();
        dialog.SelectFollowDevice(false);
        dialog.EditBox(0, c.h);
        dialog.EditBox(1, c.m);
        dialog.EditBox(2, c.s);
        dialog.OK();
        EXPECT_EQ(settings().autoTimer, c.stored) << c.h << ":" << c.m << ":" << c.s;
    }
}

TEST_F(WindowsTest, ScrollBarAndBoxesMoveTogether) {
    frmIndexOption dialog;
    dialog.Load();
    // Scrolling to 3661 writes 1 h, 01 min and 01 s into the boxes, and editing a box moves the
    // bar back.
    dialog.Scroll(3661);
    EXPECT_EQ(dialog.timeBoxes(), (std::array<std::string, 3>{"1", "01", "01"}));
    dialog.EditBox(1, "30");
    EXPECT_EQ(dialog.scrollValue(), 3600 + 1800 + 1);
    dialog.EditBox(0, "99");
    // 99 hours is beyond the bar, so the bar stops at kScrollMax.
    EXPECT_EQ(dialog.scrollValue(), frmIndexOption::kScrollMax);
    // The bar spans what can be stored; a shorter typed time stays typed.
    dialog.Scroll(0);
    EXPECT_EQ(dialog.timeBoxes(), (std::array<std::string, 3>{"0", "00", "05"}));
    dialog.EditBox(2, "03");
    // A typed 3 s pins the bar at its minimum, but the duration keeps the typed value.
    EXPECT_EQ(dialog.scrollValue(), frmIndexOption::kScrollMin);
    EXPECT_EQ(dialog.Duration(), 3);
}

// A step moves the total by the box's unit (1 s for seconds, 60 s for minutes, 3600 s for hours)
// and clamps it to 5 through 32767. So 30 minus a minute gives 5, 32000 plus an hour gives 32767,
// and 3 minus an hour gives 5. The bar follows each result.
TEST_F(WindowsTest, UpAndDownInABoxStepItsUnitWithinTheRange) {
    const struct {
        int box, direction;
        long start, after;
    } cases[] = {
        {2, +1, 5, 6},         {2, -1, 6, 5},  {2, -1, 5, 5},      {1, +1, 5, 65},
        {1, -1, 65, 5},        {1, -1, 30, 5}, {0, +1, 100, 3700}, {0, +1, 32000, 32767},
        {2, +1, 32767, 32767}, {0, -1, 3, 5},  // typed below the range: back into it
    };
    for (const auto& c : cases) {
        frmIndexOption dialog;
        dialog.Load();
        dialog.SelectFollowDevice(false);
        dialog.EditBox(0, "0");
        dialog.EditBox(1, "0");
        dialog.EditBox(2, std::to_string(c.start));
        dialog.StepBox(c.box, c.direction);
        EXPECT_EQ(dialog.Duration(), c.after) << c.box << " " << c.direction << " " << c.start;
        EXPECT_EQ(dialog.scrollValue(), c.after);
    }
}

// Resolution and format reach the settings only on OK, while the aspect click is stored at once
// and survives Cancel. Item 8 gives code 15 and a width of 1920, and format item 9 gives code 2.
// autoTimer becomes -1 because follow-device is the loaded state.
TEST_F(WindowsTest, OkStoresCancelDoesNotButAspectIsAtOnce) {
    frmIndexOption dialog;
    dialog.Load();
    dialog.SelectResolution(8);
    dialog.SelectFormat(9);
    dialog.ClickAspect(false);
    dialog.Cancel();
    EXPECT_EQ(settings().viewThumbnailBase, 9);
    EXPECT_EQ(settings().formatCode, 23);
    EXPECT_EQ(settings().aspectMode, 0);
    dialog.OK();
    EXPECT_EQ(settings().viewThumbnailBase, 15);
    EXPECT_EQ(app().projectorWidth, 1920);
    EXPECT_EQ(settings().formatCode, 2);
    EXPECT_EQ(settings().autoTimer, -1);
}

// One "OK" answer lets the first dialog return true; with no answers left the second one cancels.
// The text shows the default resolution code 9.
TEST_F(WindowsTest, HeadlessOptionsDialogRecordsAndTakesOk) {
    answers("OK\n");
    EXPECT_TRUE(optionsDialog().ShowDialog());
    EXPECT_FALSE(optionsDialog().ShowDialog());  // answers ran out: Cancel
    const auto shown = events("dialog", "frmIndexOption");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "Options");
    EXPECT_EQ(shown[0].text, " 1024 X 768 dots");
}

}  // namespace
}  // namespace lanterra::pictavo
