/*
 * Tests the command-line choice of interface. On a desktop session it stays headless unless
 * LANTERRA_UI asks for qt, and its message boxes answer with their default button at once while
 * their text goes to standard error with CR written as a newline.
 */
#include <cstdlib>
#include <sstream>

#include "platform/ui/CommandLineUi.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace lanterra::ui {
namespace {

class CommandLineUiTest : public testing::UiSandbox {
  protected:
    void SetUp() override {
        UiSandbox::SetUp();
        // A desktop session: any other program would open windows here.
        setEnv("DISPLAY", ":97");
        // Removed so that a platform left over from another test does not decide the choice.
        unsetEnv("QT_QPA_PLATFORM");
    }
};

TEST_F(CommandLineUiTest, StaysWithoutWindowsOnADesktopUnlessAskedForThem) {
    // Empty, explicit and unknown values all end headless, and each time the variable is rewritten
    // to headless.
    for (const char* choice : {"", "headless", "nonsense"}) {
        setEnv("LANTERRA_UI", choice);
        useCommandLineUi(false);
        EXPECT_TRUE(ui().headless()) << "LANTERRA_UI=" << choice;
        // What the libraries the program loads read for their own choice.
        EXPECT_STREQ(std::getenv("LANTERRA_UI"), "headless");
    }
    unsetEnv("LANTERRA_UI");
    useCommandLineUi(false);
    EXPECT_TRUE(ui().headless());
    // Only qt together with an offscreen platform gets windows; the setUi call after the check
    // puts a headless interface back for later tests.
    setEnv("LANTERRA_UI", "qt");
    setEnv("QT_QPA_PLATFORM", "offscreen");
    useCommandLineUi(false);
    EXPECT_FALSE(ui().headless());
    setUi(makeHeadlessUi());
}

TEST_F(CommandLineUiTest, BoxesAnswerAtOnceAndTheirTextGoesToStandardError) {
    useCommandLineUi(true);
    MessageBox box{"Pictavo 3.0", "first\rsecond", Icon::Information, Buttons::OkCancel, 1};
    ::testing::internal::CaptureStderr();
    const int answer = ui().messageBox(box);  // nobody to click: the default button
    const std::string err = ::testing::internal::GetCapturedStderr();
    unsetEnv("LANTERRA_UI_ECHO");
    // Default index 1 of OK/Cancel is Cancel, and the box is still logged once, marked as
    // defaulted.
    EXPECT_EQ(answer, IdCancel);
    EXPECT_EQ(err, "first\nsecond\n");
    ASSERT_EQ(logged().size(), 1u);
    EXPECT_TRUE(logged()[0].defaulted);
}

TEST_F(CommandLineUiTest, OnlyTheBoxesTheProgramWantsAreEchoed) {
    std::ostringstream err;
    // The filter echoes only boxes that are not informational, but both boxes still reach the log.
    auto ui = makeEchoingUi(makeHeadlessUi(), err,
                            [](const MessageBox& box) { return box.icon != Icon::Information; });
    ui->messageBox({"t", "done", Icon::Information});
    ui->messageBox({"t", "failed", Icon::Stop});
    EXPECT_EQ(err.str(), "failed\n");
    EXPECT_EQ(logged().size(), 2u);
}

}  // namespace
}  // namespace lanterra::ui
