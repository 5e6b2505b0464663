/*
 * Tests the transfer indicator against a plain view, with a fixture clock moved by hand and a
 * sleep that only adds up what it was asked to wait. They cover the remaining-time arithmetic and
 * its formats and the texts, bar value and check result of each state. They also cover refused
 * blocks, the connecting animation, the cancel flag across open and close, a scripted Cancel with
 * its log records, path messages, path shortening by display columns and the path font by user
 * language. The sending state sets the block total and the start tick that later block updates
 * measure from.
 */
#include "noticor/IndicDialog.h"
#include "noticor/tests/HeadlessFixture.h"

namespace lanterra::pjdisp {
namespace {

class IndicatorTest : public testing::HeadlessFixture {
  protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        strings.setOffset(kEnglishOffset);
    }
    DialogHost host() {
        // The clock is the fixture's now and the sleep only adds to slept. This lets a test
        // advance time and see the pause that close takes after a cancel.
        return DialogHost{[]() -> ui::Ui& { return ui::ui(); }, [this] { return now; },
                          [this](int ms) { slept += ms; }};
    }
    Indicator make() {
        return Indicator(strings, host(),
                         [](Indicator&) { return std::make_unique<PlainIndicatorView>(); });
    }
    Strings strings;
    uint32_t now = 1'000'000;
    int slept = 0;
};

TEST_F(IndicatorTest, RemainingTimeTenOfFortyAfterTwentySeconds) {
    Indicator ind = make();
    ASSERT_EQ(ind.open("C:\\Slides\\SLIDE1.JPG", 100, now), 0);
    // The 40 given with the sending state replaces the 100 from open as the total, and now becomes
    // the start tick.
    ASSERT_EQ(ind.updateStatus(2, 40, now), 0);
    now += 20000;
    ASSERT_EQ(ind.updateBlock(10), 0);
    EXPECT_EQ(ind.model().remaining, "Estimated Remaining Time : 00:01:00");
    EXPECT_EQ(ind.model().status, "Number of Send Blocks : 10 / 40");
    EXPECT_EQ(ind.model().title, "25 % / SLIDE1.JPG");
    // Sending fills the bar from 10000 to 30000: 10000 + sent * 20000 / total, here 10000 + 5000 =
    // 15000.
    EXPECT_EQ(ind.model().progress, 10 * 20000 / 40 + 10000);
}

TEST(RemainingTime, CeilingAndFormats) {
    // remainingSeconds is the ceiling in seconds of elapsed * (total - sent) / sent. For one block
    // of two, 999 ms and 1000 ms give 1 s while 1001 ms gives 2 s; with everything sent the result
    // is 0.
    struct Case {
        uint32_t elapsed, sent, total, seconds;
    };
    for (auto c : {Case{20000, 10, 40, 60}, Case{1, 1, 2, 1}, Case{999, 1, 2, 1},
                   Case{1000, 1, 2, 1}, Case{1001, 1, 2, 2}, Case{0, 5, 5, 0}}) {
        EXPECT_EQ(remainingSeconds(c.elapsed, c.sent, c.total), c.seconds) << c.elapsed;
    }
    // No overflow of the product for long transfers of many blocks.
    EXPECT_EQ(remainingSeconds(4000000000u, 1000, 2000), 4000000u);
}

TEST_F(IndicatorTest, RemainingTimeFormats) {
    struct Case {
        uint32_t elapsedMs;
        const char* text;
    };
    // One block of two sent: remaining = elapsed.
    for (auto c : {Case{5000, "Estimated Remaining Time : 00:00:05"},
                   Case{125000, "Estimated Remaining Time : 00:02:05"},
                   Case{3725000, "Estimated Remaining Time : 01:02:05"}}) {
        Indicator ind = make();
        ind.open("x.jpg", 0, now);
        ind.updateStatus(2, 2, now);
        now += c.elapsedMs;
        ind.updateBlock(1);
        EXPECT_EQ(ind.model().remaining, c.text);
        ind.close();
    }
}

TEST_F(IndicatorTest, RemainingTimeOnlyRecomputedWhenThePercentChanges) {
    // The remaining time is kept until the percent changes. 10 and 11 of 1000 are both 1 %, so the
    // extra 50 s does not count, and 0 sent clears the line.
    Indicator ind = make();
    ind.open("x.jpg", 0, now);
    ind.updateStatus(2, 1000, now);
    now += 10000;
    ind.updateBlock(10);  // 1 %
    std::string first = ind.model().remaining;
    now += 50000;
    ind.updateBlock(11);  // still 1 %
    EXPECT_EQ(ind.model().remaining, first);
    ind.updateBlock(0);
    EXPECT_EQ(ind.model().remaining, "");
}

TEST_F(IndicatorTest, BlockBeyondTotalIsRefusedAndChangesNothing) {
    Indicator ind = make();
    ind.open("x.jpg", 40, now);
    // A total of 0 with the sending state keeps the 40 from open, so 41 is above the total.
    ind.updateStatus(2, 0, 0);
    ind.updateBlock(5);
    IndicatorModel before = ind.model();
    // Any block above the total, 0xFFFF included, returns -2 and leaves the sent count, status
    // text and bar as they were.
    EXPECT_EQ(ind.updateBlock(41), -2);
    EXPECT_EQ(ind.updateBlock(0xFFFF), -2);
    EXPECT_EQ(ind.sent(), 5);
    EXPECT_EQ(ind.model().status, before.status);
    EXPECT_EQ(ind.model().progress, before.progress);
}

TEST_F(IndicatorTest, StatesSetTextsBarAndCheckValue) {
    struct Case {
        int state;
        const char* status;
        int progress;
        int check;
    };
    // Each state fixes its status text, bar start and check value. Reading starts at 0 with value
    // 0, converting at 10000 with 3, and sending at 10000 with 4. Complete is full at 30000, clear
    // is empty, making gives 1, and connecting starts at 2000 with 2.
    const Case cases[] = {{0, "Image reading in progress...", 0, 0},
                          {1, "Image conversion in progress...", 10000, 3},
                          {2, "Number of Send Blocks : 0 / 100", 10000, 4},
                          {3, "Number of Send Blocks : 100 / 100", 30000, 4},
                          {4, "", 0, 0},
                          {5, "Image making in progress...", 0, 1},
                          {6, "Connection being made with projector...", 2000, 2}};
    for (const auto& c : cases) {
        Indicator ind = make();
        ind.open(nullptr, 100, now);
        ASSERT_EQ(ind.updateStatus(c.state, 0, 0), 0) << c.state;
        EXPECT_EQ(ind.model().status, c.status) << c.state;
        EXPECT_EQ(ind.model().progress, c.progress) << c.state;
        int out = 99;
        EXPECT_EQ(ind.check(&out), 0);
        EXPECT_EQ(out, c.check) << c.state;
        ind.close();
    }
    Indicator ind = make();
    ind.open(nullptr, 100, now);
    // Only states 0 to 6 are accepted; others return -2.
    EXPECT_EQ(ind.updateStatus(7, 0, 0), -2);
    EXPECT_EQ(ind.updateStatus(-1, 0, 0), -2);
    ind.updateStatus(3, 0, 0);
    EXPECT_EQ(ind.model().remaining, "Sending Complete");
}

// Without a path the title is the status text. With one it is the percent and the file name, and a
// later state change keeps it.
TEST_F(IndicatorTest, TitleWithoutPathShowsTheStatus) {
    Indicator ind = make();
    ind.open("", 0, now);
    ind.updateStatus(6, 0, 0);
    EXPECT_EQ(ind.model().title, "Connection being made with projector...");
    ind.close();
    ind.open("D:\\show\\a.png", 0, now);
    EXPECT_EQ(ind.model().title, "0 % / a.png");
    ind.updateStatus(1, 0, 0);
    EXPECT_EQ(ind.model().title, "0 % / a.png");
}

TEST_F(IndicatorTest, ConnectingAnimationAndBlockUpdateInStateSix) {
    // Connecting moves the bar up from 2000 on each timer beat, by a step chosen from the thousand
    // it is in. The step is 200 below 3000 and 100 from 3000, shrinking to 5 above 9000.
    Indicator ind = make();
    ind.open("a.jpg", 10, now);
    ind.updateStatus(6, 0, 0);
    std::vector<int> seen;
    for (int i = 0; i < 12; ++i) {
        ind.timerTick();
        seen.push_back(ind.model().progress);
    }
    EXPECT_EQ(seen[0], 2200);
    EXPECT_EQ(seen[4], 3000);  // five steps of 200
    EXPECT_EQ(seen[5], 3100);  // then 100 per beat
    // In state 6 a block update returns 0 but is not counted, so sent stays 0.
    EXPECT_EQ(ind.updateBlock(3), 0) << "only stops the animation";
    EXPECT_EQ(ind.sent(), 0);
    ind.timerTick();  // still state 6: the beat itself is harmless
}

TEST(Animation, StepsByThousand) {
    // From 9995 one more beat of 5 reaches 10000 and stays there.
    int p = 9000;
    static constexpr int kSteps[] = {200, 100, 50, 40, 25, 20, 10, 5};
    while (p < 10000) p += kSteps[p / 1000 - 2];
    EXPECT_EQ(p, 10000);
}

TEST_F(IndicatorTest, OpenTwiceAndCancelFlags) {
    Indicator ind = make();
    int out = 0;
    // Before any open, updates and close give -1 and check writes -1.
    EXPECT_EQ(ind.updateStatus(0, 0, 0), -1);
    EXPECT_EQ(ind.close(), -1);
    ind.check(&out);
    EXPECT_EQ(out, -1);

    ASSERT_EQ(ind.open("a.jpg", 3, now), 0);
    EXPECT_EQ(ind.open("b.jpg", 3, now), -1);
    // After a cancel the window is gone, every update returns 1 and check writes -2. Close returns
    // 1 after a 200 ms pause through the host's sleep.
    ind.cancel();
    EXPECT_FALSE(ind.windowShown());
    EXPECT_EQ(ind.updateStatus(2, 0, 0), 1);
    EXPECT_EQ(ind.updateBlock(1), 1);
    EXPECT_EQ(ind.updatePathMessage("x", 0), 1);
    ind.check(&out);
    EXPECT_EQ(out, -2);
    EXPECT_EQ(ind.close(), 1);
    EXPECT_EQ(slept, 200);
    // The flag survives the dialog until the next open.
    ind.check(&out);
    EXPECT_EQ(out, -2);
    EXPECT_EQ(ind.close(), 1);
    // Even after close an update still returns 1 until the next open clears the flag. A close
    // without a cancel gives 0, check then writes -1, and a null out still returns 0.
    EXPECT_EQ(ind.updateStatus(0, 0, 0), 1);
    ASSERT_EQ(ind.open("b.jpg", 3, now), 0);
    EXPECT_EQ(ind.updateStatus(0, 0, 0), 0);
    EXPECT_EQ(ind.close(), 0);
    ind.check(&out);
    EXPECT_EQ(out, -1);
    EXPECT_EQ(ind.check(nullptr), 0);

    // A cancelled dialog is replaced by the next open.
    ind.open("c.jpg", 3, now);
    ind.cancel();
    EXPECT_EQ(ind.open("d.jpg", 3, now), 0);
}

TEST_F(IndicatorTest, ScriptedCancelAndRecords) {
    // Each update takes the next scripted answer. Cancel on the first block makes the next update
    // return 1, and the log holds open, status, block, cancel and close in that order.
    script({"OK", "Cancel"});
    Indicator ind = make();
    ind.open("C:\\a.jpg", 3, now);
    EXPECT_EQ(ind.updateStatus(2, 3, now), 0);  // takes "OK": goes on
    EXPECT_EQ(ind.updateBlock(1), 0);           // takes "Cancel"
    EXPECT_EQ(ind.updateBlock(2), 1);
    EXPECT_EQ(ind.close(), 1);
    auto records = log();
    std::vector<std::string> actions;
    for (const auto& r : records) actions.push_back(extra(r, "action"));
    EXPECT_EQ(actions, (std::vector<std::string>{"open", "status", "block", "cancel", "close"}));
    // 1 of 3 blocks shows as 33 %, the percent rounded down.
    EXPECT_EQ(records[2]["caption"], "33 % / a.jpg");
    EXPECT_EQ(records[2]["text"], "Number of Send Blocks : 1 / 3");
    EXPECT_EQ(extra(records[2], "dialog"), "indicator");
    EXPECT_EQ(extra(records[3], "cancelled"), "1");
}

TEST_F(IndicatorTest, PathMessageModes) {
    // Mode 0 puts the text on the path line, and an empty text brings back the opened path. Mode 1
    // takes the text as a new path and also changes the file name in the title.
    Indicator ind = make();
    ind.open("C:\\a\\first.jpg", 1, now);
    EXPECT_EQ(ind.model().pathLine, "C:\\a\\first.jpg");
    ind.updatePathMessage("Preparing", 0);
    EXPECT_EQ(ind.model().pathLine, "Preparing");
    ind.updatePathMessage("", 0);
    EXPECT_EQ(ind.model().pathLine, "C:\\a\\first.jpg");
    ind.updatePathMessage("C:\\b\\second.png", 1);
    EXPECT_EQ(ind.model().pathLine, "C:\\b\\second.png");
    EXPECT_EQ(ind.model().title, "0 % / second.png");
}

TEST(PathLine, ShortenedTwoCharactersAtATime) {
    auto columns = [](const std::string& s) { return textColumns(s); };
    struct Case {
        const char* path;
        int width;
        const char* line;
    };
    const Case cases[] = {
        {"C:\\abc\\def\\x.jpg", 40, "C:\\abc\\def\\x.jpg"},
        {"C:\\abc\\def\\x.jpg", 16, "C:\\abc\\def\\x.jpg"},
        {"C:\\abc\\def\\x.jpg", 15, "C:\\abc\\...x.jpg"},
        {"C:\\abc\\def\\x.jpg", 13, "C:\\ab...x.jpg"},
        {"C:\\abc\\def\\x.jpg", 3, "C:...x.jpg"},  // folder used up: shown as it is
        {"x.jpg", 2, "x.jpg"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortenPath(c.path, c.width, columns), c.line) << c.width;

    // Wide characters (three UTF-8 bytes, two columns) are removed whole.
    std::string path = "C:\\資料\\発表\\a.jpg";
    std::string line = shortenPath(path, 15, columns);
    EXPECT_EQ(line, "C:\\資料...a.jpg");
    EXPECT_LE(textColumns(line), 15);
}

TEST(PathFont, ByUserLanguage) {
    // Traditional and simplified Chinese get fixed faces, 1041 gets the face text stored as string
    // 200 with no language offset, and 1033 gets none.
    EXPECT_EQ(pathFontFace(1028), "MingLiU");
    EXPECT_EQ(pathFontFace(2052), "SimSun");
    EXPECT_EQ(pathFontFace(1041), stringById(200));
    EXPECT_EQ(pathFontFace(1033), "");
}

}  // namespace
}  // namespace lanterra::pjdisp
