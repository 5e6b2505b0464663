/*
 * Tests the headless interface's message boxes. Each box is answered from the answers file when
 * the next line names one of its buttons, and otherwise with its default button. Every box is
 * logged with its caption, text, icon, button captions, answer and whether the default was taken.
 * The file also checks the caption table, swapping the process-wide interface, and how
 * LANTERRA_UI, DISPLAY and QT_QPA_PLATFORM decide between headless and windowed.
 */
#include <vector>

#include "platform/ui/tests/UiTestSupport.h"

namespace lanterra::ui {
namespace {

using testing::UiSandbox;

class HeadlessBoxTest : public UiSandbox {
  protected:
    std::shared_ptr<Ui> ui_ = makeHeadlessUi();
};

// One row of the table below: the box's buttons and default index, the answers file's content, and
// the expected id, logged caption and defaulted flag.
struct BoxCase {
    Buttons buttons;
    int defaultButton;
    std::string script;  // "" = no answers file
    int expected;
    std::string expectedCaption;
    bool defaulted;
};

TEST_F(HeadlessBoxTest, AnswersFromScriptOrDefaultForEveryButtonSet) {
    const std::vector<BoxCase> cases = {
        {Buttons::Ok, 0, "", IdOk, "OK", true},
        {Buttons::Ok, 0, "OK", IdOk, "OK", false},
        {Buttons::Ok, 2, "", IdOk, "OK", true},  // index past the buttons = first
        {Buttons::OkCancel, 1, "", IdCancel, "Cancel", true},
        {Buttons::OkCancel, 0, "Cancel", IdCancel, "Cancel", false},
        {Buttons::AbortRetryIgnore, 0, "", IdAbort, "Abort", true},
        {Buttons::AbortRetryIgnore, 1, "", IdRetry, "Retry", true},
        {Buttons::AbortRetryIgnore, 2, "", IdIgnore, "Ignore", true},
        {Buttons::AbortRetryIgnore, 0, "Ignore", IdIgnore, "Ignore", false},
        {Buttons::YesNoCancel, 2, "", IdCancel, "Cancel", true},
        {Buttons::YesNoCancel, 0, "no", IdNo, "No", false},  // captions match without case
        {Buttons::YesNo, 1, "", IdNo, "No", true},
        {Buttons::YesNo, 1, "Yes", IdYes, "Yes", false},
        {Buttons::RetryCancel, 0, "", IdRetry, "Retry", true},
        {Buttons::RetryCancel, 0, "Cancel", IdCancel, "Cancel", false},
        // A caption the box does not have falls back to its default.
        {Buttons::YesNo, 0, "Cancel", IdYes, "Yes", true},
        {Buttons::OkCancel, 1, "Skip All", IdCancel, "Cancel", true},
    };
    // Each row clears the log, so exactly one event is found, and sets or removes the answers file
    // before asking.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script + " default " + std::to_string(c.defaultButton) + " set " +
                     std::to_string(static_cast<int>(c.buttons)));
        std::filesystem::remove(log_);
        if (c.script.empty()) {
            unsetEnv("LANTERRA_UI_ANSWERS");
        } else {
            scriptAnswers(c.script + "\n");
        }
        MessageBox box{"Caption", "Text", Icon::Question, c.buttons, c.defaultButton};
        // For example, OkCancel with default 1 and no file gives IdCancel, logged as Cancel and
        // defaulted. YesNo with script Cancel has no such button, so its default 0 gives IdYes,
        // also defaulted.
        EXPECT_EQ(ui_->messageBox(box), c.expected);
        auto events = logged();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, "messagebox");
        EXPECT_EQ(events[0].answer, c.expectedCaption);
        EXPECT_EQ(events[0].defaulted, c.defaulted);
        // The logged buttons are the set's captions in order, as buttonCaptions gives them.
        EXPECT_EQ(events[0].buttons, buttonCaptions(c.buttons));
    }
}

TEST_F(HeadlessBoxTest, RecordsCaptionTextIconAndButtons) {
    ui_->messageBox(
        {"Pictavo 3.0", "No program.\rInstall one.", Icon::Exclamation, Buttons::Ok, 0, true});
    auto events = logged();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].caption, "Pictavo 3.0");
    EXPECT_EQ(events[0].text, "No program.\rInstall one.");
    EXPECT_EQ(events[0].icon, "exclamation");
    EXPECT_EQ(events[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(events[0].extra,
              (std::vector<std::pair<std::string, std::string>>{{"topmost", "true"}}));
}

TEST_F(HeadlessBoxTest, ScriptedAnswersAreTakenInOrderThenDefault) {
    // The blank line and the spaces and CR around Cancel neither count as answers nor stop the
    // match, so the file yields Retry, then Cancel.
    scriptAnswers("Retry\r\n\n  Cancel  \r\n");
    MessageBox box{"C", "T", Icon::Stop, Buttons::RetryCancel, 0};
    EXPECT_EQ(ui_->messageBox(box), IdRetry);
    EXPECT_EQ(ui_->messageBox(box), IdCancel);
    EXPECT_EQ(ui_->messageBox(box), IdRetry);  // ran out: the default
    auto events = logged();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_FALSE(events[0].defaulted);
    EXPECT_FALSE(events[1].defaulted);
    EXPECT_TRUE(events[2].defaulted);

    // With the file used up, takeAnswer returns the fallback it was given and reports that through
    // the flag.
    bool defaulted = false;
    EXPECT_EQ(ui_->takeAnswer("Skip", &defaulted), "Skip");
    EXPECT_TRUE(defaulted);
}

TEST_F(HeadlessBoxTest, RewrittenAnswersFileStartsAgain) {
    // Writing the file anew restarts reading at its first line, not after the one answer already
    // taken.
    scriptAnswers("Skip All\n");
    EXPECT_EQ(ui_->takeAnswer("x"), "Skip All");
    scriptAnswers("Overwrite\nSkip\n");
    EXPECT_EQ(ui_->takeAnswer("x"), "Overwrite");
    EXPECT_EQ(ui_->takeAnswer("x"), "Skip");
}

TEST_F(HeadlessBoxTest, ForeignScriptedAnswerIsKeptInTheRecord) {
    scriptAnswers("Maybe\n");
    // Maybe names no button, so the default index 1 of YesNo, No, is taken, and the scripted text
    // is kept as an extra field.
    EXPECT_EQ(ui_->messageBox({"C", "T", Icon::None, Buttons::YesNo, 1}), IdNo);
    auto events = logged();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].defaulted);
    EXPECT_EQ(events[0].icon, "none");
    EXPECT_EQ(events[0].extra,
              (std::vector<std::pair<std::string, std::string>>{{"scripted", "Maybe"}}));
}

TEST_F(HeadlessBoxTest, NoLogFileDropsRecordsSilently) {
    // Without a log path the box still answers with its default, and no file is created.
    unsetEnv("LANTERRA_UI_LOG");
    EXPECT_EQ(ui_->messageBox({"C", "T", Icon::None, Buttons::OkCancel, 1}), IdCancel);
    EXPECT_FALSE(std::filesystem::exists(log_));
}

TEST_F(HeadlessBoxTest, WaitCursorShowsNothing) {
    ui_->setWaitCursor(true);
    ui_->setWaitCursor(false);
    // Turning the wait cursor on and off logs no event.
    EXPECT_TRUE(logged().empty());
}

TEST(ButtonCaptions, RoundTripThroughAnswers) {
    // Every id from IdOk to IdNo maps to a caption and back; an unknown caption gives 0, and id 0
    // gives an empty caption.
    for (int answer = IdOk; answer <= IdNo; ++answer) {
        EXPECT_EQ(answerFromCaption(captionFromAnswer(answer)), answer);
    }
    EXPECT_EQ(answerFromCaption("Skip All"), 0);
    EXPECT_EQ(captionFromAnswer(0), "");
}

TEST(UiChoice, SetUiReplacesTheProcessWidePort) {
    auto mine = makeHeadlessUi();
    // setUi hands back the interface it replaces, so the test can restore it.
    auto previous = setUi(mine);
    EXPECT_EQ(&ui(), mine.get());
    EXPECT_TRUE(ui().headless());
    setUi(previous);
}

struct ChoiceCase {
    const char* lanterraUi;
    const char* display;
    const char* qpaPlatform;
    bool headless;
};

TEST(UiChoice, FollowsLanterraUiThenTheDisplay) {
    const ChoiceCase cases[] = {
        {nullptr, nullptr, nullptr, true},
        {"headless", ":0", nullptr, true},
        {"qt", nullptr, "offscreen", false},
        {nullptr, nullptr, "offscreen", true},  // offscreen alone does not ask for windows
        {"qt", nullptr, nullptr, true},         // no display at all: recorded, not aborted
        {"bogus", nullptr, nullptr, true},
    };
    // setUi(nullptr) makes the next ui() call choose again from the environment, which each row
    // relies on after setting its variables.
    auto saved = setUi(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lanterraUi ? c.lanterraUi : "-") + " " +
                     (c.display ? c.display : "-") + " " + (c.qpaPlatform ? c.qpaPlatform : "-"));
        auto set = [](const char* name, const char* value) {
            value ? ::setenv(name, value, 1) : ::unsetenv(name);
        };
        set("LANTERRA_UI", c.lanterraUi);
        set("DISPLAY", c.display);
        set("WAYLAND_DISPLAY", nullptr);
        set("QT_QPA_PLATFORM", c.qpaPlatform);
        setUi(nullptr);
        EXPECT_EQ(ui().headless(), c.headless);
    }
    // The original interface comes back, and the variables are left asking for a headless,
    // offscreen run.
    setUi(saved);
    ::setenv("LANTERRA_UI", "headless", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}  // namespace
}  // namespace lanterra::ui
