// The dialogs during a running show: they come only for a slow transfer or
// connection, a quick one shows nothing and costs no pause, and an error is a
// notice that neither waits for an answer nor piles up.
#include <chrono>
#include <thread>

#include "noticor/ConnectDialog.h"
#include "noticor/ErrorBox.h"
#include "noticor/IndicDialog.h"
#include "noticor/tests/HeadlessFixture.h"

namespace lanterra::pjdisp {
namespace {

// The appear delay for the show cases: a transfer or connection that takes less time than this, by
// the fake clock, never makes a view.
constexpr uint32_t kShowDelayMs = 500;
// The pause the host is asked for when a shown window closes. Each case expects `slept` to equal
// this when a view was made, and 0 when none was made.
constexpr int kClosePauseMs = 200;

class ShowModeTest : public testing::HeadlessFixture {
  protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        strings.setOffset(kEnglishOffset);
    }
    // The host reads time from `now` and adds each requested pause to `slept` without sleeping, so
    // a test moves time by raising `now` and reads the pauses afterwards, with no real waiting.
    DialogHost host() {
        return DialogHost{[]() -> ui::Ui& { return ui::ui(); }, [this] { return now; },
                          [this](int ms) { slept += ms; }};
    }
    // Each time the indicator asks for a view, `viewsMade` goes up by one, so the count tells
    // whether the window appeared and how often.
    Indicator indicator() {
        return Indicator(strings, host(), [this](Indicator&) {
            ++viewsMade;
            return std::make_unique<PlainIndicatorView>();
        });
    }
    ConnectDialog connect() {
        return ConnectDialog(strings, host(), [this](ConnectDialog&) {
            ++viewsMade;
            return std::make_unique<PlainConnectView>();
        });
    }
    Strings strings;
    // Fake clock in milliseconds, read through the host and raised by hand in each test.
    uint32_t now = 1'000'000;
    int slept = 0;
    int viewsMade = 0;
};

TEST_F(ShowModeTest, TheIndicatorAppearsOnlyForATransferThatTakesLongerThanTheDelay) {
    struct Case {
        const char* name;
        uint32_t delay;
        uint32_t transferMs;
        int views;
        int pause;
    };
    // A delay of 0 stands for a run outside a show, where the window is made at once. In every
    // case the close pause follows from whether a view was made.
    for (auto c : {Case{"outside a show: at once", 0, 100, 1, kClosePauseMs},
                   Case{"show, quick transfer: never", kShowDelayMs, 100, 0, 0},
                   Case{"show, just short of the delay", kShowDelayMs, kShowDelayMs - 1, 0, 0},
                   Case{"show, slow transfer: once due", kShowDelayMs, 800, 1, kClosePauseMs}}) {
        // The fixture's counters are reset per case, since each case reads them in absolute terms.
        viewsMade = 0;
        slept = 0;
        Indicator ind = indicator();
        ind.setAppearDelay(c.delay);
        ASSERT_EQ(ind.open("C:\\work\\PVtalk(1-5-0).bmp", 0, 0), 0) << c.name;
        ASSERT_EQ(ind.updateStatus(2, 10, 0), 0);
        for (int block = 1; block <= 10; ++block) {
            // Ten blocks of `transferMs / 10` each. For 499 ms that is 49 per block, 490 ms in
            // all, and the remainder below brings the total to exactly 499, one short of the
            // delay.
            now += c.transferMs / 10;
            ASSERT_EQ(ind.updateBlock(block), 0) << c.name;
        }
        // Adds the remainder that integer division left out, so the whole transfer takes exactly
        // `transferMs`.
        now += c.transferMs % 10;
        ind.updateStatus(3, 0, 0);
        EXPECT_EQ(viewsMade, c.views) << c.name;
        EXPECT_EQ(ind.close(), 0) << c.name;
        EXPECT_EQ(slept, c.pause) << c.name;
        // A second check after close, so closing the indicator cannot create a view of its own.
        EXPECT_EQ(viewsMade, c.views) << c.name << ": closing made no window";
    }
}

TEST_F(ShowModeTest, AnIndicatorNotYetShownCannotBeCancelledByAScriptedClick) {
    // Queues two Cancel clicks. While no window exists, nothing consumes them, which is why the
    // early updates still return 0.
    script({"Cancel", "Cancel"});
    Indicator ind = indicator();
    ind.setAppearDelay(kShowDelayMs);
    ASSERT_EQ(ind.open("x.bmp", 0, 0), 0);
    EXPECT_EQ(ind.updateStatus(2, 4, 0), 0) << "nothing on the screen to click";
    // The first update after the delay brings the window up and uses one scripted Cancel. The next
    // update then reports the cancel as 1, and close keeps returning it.
    now += kShowDelayMs;
    EXPECT_EQ(ind.updateBlock(1), 0) << "the window comes up and its Cancel is clicked";
    EXPECT_EQ(ind.updateBlock(2), 1);
    EXPECT_EQ(ind.close(), 1);
}

TEST_F(ShowModeTest, ASlowIndicatorAppearsFromItsTimerWithoutAnyUpdate) {
    // A connection that hangs calls nothing of the indicator; the wait pumps.
    Indicator ind = indicator();
    ind.setAppearDelay(kShowDelayMs);
    ASSERT_EQ(ind.open("x.bmp", 0, 0), 0);
    now += kShowDelayMs;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Only advancing `now` is not enough here, because the window comes from a timer that fires
    // only while messages are pumped. The loop allows up to five seconds of real time for that.
    while (!ind.windowShown() && std::chrono::steady_clock::now() < until) {
        ui::ui().pumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(ind.windowShown());
    EXPECT_EQ(viewsMade, 1);
}

TEST_F(ShowModeTest, TheConnectDialogAppearsOnlyForASlowConnection) {
    struct Case {
        const char* name;
        uint32_t delay;
        uint32_t connectMs;
        int views;
        int pause;
    };
    for (auto c : {Case{"outside a show", 0, 50, 1, kClosePauseMs},
                   Case{"show, quick", kShowDelayMs, 50, 0, 0},
                   Case{"show, slow", kShowDelayMs, 1200, 1, kClosePauseMs}}) {
        viewsMade = 0;
        slept = 0;
        ConnectDialog dialog = connect();
        dialog.setAppearDelay(c.delay);
        ASSERT_EQ(dialog.open("127.0.0.1", 7142), 0) << c.name;
        // One check every 50 ms step. For 50 ms that is one check; for 1200 ms it is 24 checks,
        // and the 500 ms delay is passed at the tenth, so the view is made once.
        for (uint32_t t = 0; t < c.connectMs; t += 50) {
            now += 50;
            EXPECT_EQ(dialog.check(), 0) << c.name;
        }
        EXPECT_EQ(viewsMade, c.views) << c.name;
        EXPECT_EQ(dialog.close(), 0) << c.name;
        EXPECT_EQ(slept, c.pause) << c.name;
    }
}

// The calls are logged as notice open and close actions: the first call opens, the identical retry
// adds nothing, and the different fault closes and reopens. The empty-title call returns -1
// without any action, and close adds the last one, giving open, close, open, close.
TEST_F(ShowModeTest, AnErrorNoticeStaysOnceForARepeatedFaultAndGoesWhenClosed) {
    ErrorNotice notice;
    // A retry that fails the same way keeps the one notice; another fault
    // replaces it; nothing waits for an answer.
    EXPECT_EQ(showErrorBox(ui::ui(), strings, 1, -8, 0, "Orvane Lanterra", 1, &notice), 0);
    EXPECT_EQ(showErrorBox(ui::ui(), strings, 1, -8, 0, "Orvane Lanterra", 1, &notice), 0);
    EXPECT_TRUE(notice.showing());
    EXPECT_EQ(showErrorBox(ui::ui(), strings, 10, -3, 0, "Orvane Lanterra", 0, &notice), 0);
    EXPECT_EQ(showErrorBox(ui::ui(), strings, 4, -100, 0, "", 0, &notice), -1)
        << "no text, no notice";
    notice.close(ui::ui());
    EXPECT_FALSE(notice.showing());

    std::vector<std::string> actions;
    std::string firstText;
    // Every logged record must be a notice, and the text is taken from the first one, which is the
    // notice of the first fault.
    for (const auto& r : log()) {
        ASSERT_EQ(r["kind"], "notice") << "never a box: a box would take the show's keys";
        actions.push_back(extra(r, "action"));
        if (firstText.empty()) firstText = r["text"];
    }
    EXPECT_EQ(actions, (std::vector<std::string>{"open", "close", "open", "close"}));
    // `rfind` starting at position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(firstText.rfind("Failure in the connection.", 0), 0u) << firstText;
    EXPECT_NE(firstText.find("IP Adress"), std::string::npos) << "the advice stays with it";
}

}  // namespace
}  // namespace lanterra::pjdisp
