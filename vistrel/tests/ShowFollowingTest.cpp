// The projector follows the show as the presenter moves it: slides reached
// while a step runs are not lost (the newest is sent when the step ends), and
// the slide sent ahead is the one the show goes to next, hidden slides passed by.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <future>
#include <ostream>
#include <thread>

#include "vistrel/SlideExec.h"
#include "vistrel/SlideShowTransfer.h"
#include "vistrel/tests/VistrelFixture.h"

namespace lanterra::vistrel {
namespace {

using testing::PresentationSetup;
using testing::ScriptedHost;
using testing::VistrelTest;

class ShowFollowingTest : public VistrelTest {
  protected:
    void SetUp() override {
        VistrelTest::SetUp();
        connect();
        selectSimulator();
    }
};

struct QuickPressCase {
    const char* name;
    int presses;       // Next presses while the export of the first slide runs
    int32_t endSlide;  // where the show is when all steps ended
    // Each file the projector got, once: one sent ahead and shown later reads "shown".
    std::vector<std::string> received;
};

class QuickPressTest : public ShowFollowingTest,
                       public ::testing::WithParamInterface<QuickPressCase> {};

TEST_P(QuickPressTest, TheProjectorEndsOnTheSlideOnTheScreen) {
    const QuickPressCase& c = GetParam();
    bool pressed = false;
    host_->onExport([&](int32_t) {
        // A presenter's quick presses land in the waits of the first step.
        if (pressed) return;
        pressed = true;
        for (int i = 0; i < c.presses; ++i) host_->nextSlide();
    });
    PresentationSetup setup;
    setup.slides = 5;
    host_->open(setup);
    ASSERT_TRUE(host_->press(kTagMenuSlideExec));
    EXPECT_EQ(host_->currentSlide(), c.endSlide);
    EXPECT_EQ(state().transfer.busy, 0);
    EXPECT_EQ(received(), c.received);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuickPressTest,
    ::testing::Values(
        QuickPressCase{"NoPress", 0, 1, {"PVtalk(1-5-0).bmp shown", "PVtalk(2-5-0).bmp ahead"}},
        // Slide 2 went ahead in the first step and is shown from the projector's store.
        QuickPressCase{
            "OnePress",
            1,
            2,
            {"PVtalk(1-5-0).bmp shown", "PVtalk(2-5-0).bmp shown", "PVtalk(3-5-0).bmp ahead"}},
        // Two presses skip slide 2: the step after the first sends slide 3.
        QuickPressCase{"TwoPresses",
                       2,
                       3,
                       {"PVtalk(1-5-0).bmp shown", "PVtalk(2-5-0).bmp ahead",
                        "PVtalk(3-5-0).bmp shown", "PVtalk(4-5-0).bmp ahead"}},
        QuickPressCase{"ThreePresses",
                       3,
                       4,
                       {"PVtalk(1-5-0).bmp shown", "PVtalk(2-5-0).bmp ahead",
                        "PVtalk(4-5-0).bmp shown", "PVtalk(5-5-0).bmp ahead"}}),
    [](const ::testing::TestParamInfo<QuickPressCase>& info) { return info.param.name; });

TEST_F(ShowFollowingTest, TheShowEndingDuringAStepEndsTheSending) {
    host_->onExport([&](int32_t slide) {
        if (slide == 1) host_->endShow();
    });
    openAndRun(5);
    EXPECT_FALSE(host_->showRunning());
    EXPECT_EQ(state().transfer.busy, 0);
    // The step that ran finishes; nothing is sent for a show that is over.
    EXPECT_LE(sim_.viewerFiles().size(), 2u);
}

struct HiddenCase {
    const char* name;
    std::vector<int32_t> hidden;
    // The files the projector got while the presenter went through the show.
    std::vector<std::string> received;
};

class HiddenSlideTest : public ShowFollowingTest,
                        public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(HiddenSlideTest, TheSlideSentAheadIsTheOneTheShowGoesTo) {
    const HiddenCase& c = GetParam();
    PresentationSetup setup;
    setup.slides = 4;
    setup.hidden = c.hidden;
    host_->open(setup);
    ASSERT_TRUE(host_->press(kTagMenuSlideExec));
    while (host_->showRunning()) host_->nextSlide();
    EXPECT_EQ(received(), c.received);
    for (const auto& e : host_->exports())
        for (int32_t h : c.hidden) EXPECT_NE(e.slide, h) << "a hidden slide was exported";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HiddenSlideTest,
    ::testing::Values(
        HiddenCase{
            "Slide2Hidden",
            {2},
            {"PVtalk(1-4-0).bmp shown", "PVtalk(3-4-0).bmp shown", "PVtalk(4-4-0).bmp shown"}},
        HiddenCase{"TwoInARow", {2, 3}, {"PVtalk(1-4-0).bmp shown", "PVtalk(4-4-0).bmp shown"}},
        HiddenCase{
            "LastHidden",
            {4},
            {"PVtalk(1-4-0).bmp shown", "PVtalk(2-4-0).bmp shown", "PVtalk(3-4-0).bmp shown"}}),
    [](const ::testing::TestParamInfo<HiddenCase>& info) { return info.param.name; });

TEST_F(ShowFollowingTest, ASlideThatCannotTellWhetherItIsHiddenIsSentAhead) {
    host_->failOn("Slides.Hidden");
    openAndRun(3);
    EXPECT_EQ(received(),
              (std::vector<std::string>{"PVtalk(1-3-0).bmp shown", "PVtalk(2-3-0).bmp ahead"}));
}

// ---- the program acting while the add-in waits (from its pump) ----

// The slide of the last picture the projector was told to show.
int32_t lastShownSlide(const std::vector<std::string>& received) {
    for (auto it = received.rbegin(); it != received.rend(); ++it) {
        if (!it->ends_with(" shown")) continue;
        const auto open = it->find('(');
        return open == std::string::npos ? 0 : std::atoi(it->c_str() + open + 1);
    }
    return 0;
}

struct PumpActionCase {
    const char* name;
    // Checked at each turn of the program's loop inside the add-in's waits;
    // the program acts once, the first time it holds.
    std::function<bool(ScriptedHost&)> when;
    std::function<void(ScriptedHost&)> act;
    bool connectedAfter;
    int32_t slide;  // where the show is at the end, and what the projector shows
};

void PrintTo(const PumpActionCase& c, std::ostream* os) {
    *os << c.name;
}

class PumpActionTest : public ShowFollowingTest,
                       public ::testing::WithParamInterface<PumpActionCase> {};

TEST_P(PumpActionTest, EndsWithTheProjectorOnTheSlideOnTheScreen) {
    const PumpActionCase& c = GetParam();
    bool acted = false;
    host_->onPump([&] {
        if (acted || !c.when(*host_)) return;
        acted = true;
        EXPECT_GT(host_->callDepth(), 0) << "the program acts inside a wait of the add-in";
        c.act(*host_);
    });
    openAndRun(5);
    ASSERT_TRUE(acted);
    EXPECT_EQ(host_->connected(), c.connectedAfter);
    EXPECT_EQ(host_->currentSlide(), c.slide);
    EXPECT_EQ(lastShownSlide(received()), c.slide);
    if (c.connectedAfter) {
        EXPECT_EQ(state().transfer.busy, 0);
        return;
    }
    // The state went with the disconnection, once the add-in's frames were off
    // the stack (AddressSanitizer sees any use of it after that).
    EXPECT_EQ(addIn_->state(), nullptr);
    EXPECT_EQ(workFiles(), 0u);
    const size_t exported = host_->exports().size();
    host_->nextSlide();
    EXPECT_EQ(host_->exports().size(), exported) << "an event reached the disconnected add-in";
}

bool exporting(ScriptedHost& host) {
    return !host.exports().empty();
}
void nextSlide(ScriptedHost& host) {
    host.nextSlide();
}
void removal(ScriptedHost& host) {
    host.disconnect(kRemoveUserClosed);
    EXPECT_TRUE(host.connected()) << "disconnected under the add-in's own frames";
}
void slideChangeThenRemoval(ScriptedHost& host) {
    host.nextSlide();
    removal(host);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PumpActionTest,
    ::testing::Values(PumpActionCase{"SlideChangeDuringATransfer", exporting, nextSlide, true, 2},
                      PumpActionCase{"RemovalDuringATransfer", exporting, removal, false, 1},
                      PumpActionCase{"SlideChangeThenRemovalDuringATransfer", exporting,
                                     slideChangeThenRemoval, false, 2}),
    [](const ::testing::TestParamInfo<PumpActionCase>& info) { return info.param.name; });

TEST_F(ShowFollowingTest, AnEndAskedForOnAnotherThreadDuringAShowDisconnectsOnTheMainThread) {
    using namespace std::chrono_literals;
    const auto mainThread = std::this_thread::get_id();
    std::thread::id disconnectedOn;
    host_->onEvent([&](const std::string& event) {
        if (event.starts_with("OnDisconnection")) disconnectedOn = std::this_thread::get_id();
    });
    std::future<bool> ended;
    host_->onPump([&] {
        if (ended.valid() || !exporting(*host_)) return;
        // A remote client ends the program while a slide step waits.
        ended = std::async(std::launch::async, [&] { return host_->endFromAnotherThread(10s); });
        for (int i = 0; i < 5000 && !host_->disconnectionAsked(); ++i) {
            host_->pump();
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(host_->disconnectionAsked());
        EXPECT_TRUE(host_->connected()) << "disconnected under the add-in's own frames";
    });
    openAndRun(5);
    ASSERT_TRUE(ended.valid());
    EXPECT_TRUE(ended.get()) << "the ending gave up waiting";
    EXPECT_EQ(disconnectedOn, mainThread);
    EXPECT_FALSE(host_->connected());
    EXPECT_EQ(lastShownSlide(received()), 1);
    EXPECT_EQ(workFiles(), 0u);
}

}  // namespace
}  // namespace lanterra::vistrel
