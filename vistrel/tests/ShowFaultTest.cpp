// A projector that drops off or goes to standby during a show: the talk goes
// on. Its message is a notice that leaves the keys to the show, the projector
// is asked again at most every two seconds, and once it answers it gets the
// slide on the screen without a key press and the message goes.
#include <gtest/gtest.h>

#include <set>

#include "vistrel/SlideExec.h"
#include "vistrel/TickTimer.h"
#include "vistrel/tests/VistrelFixture.h"

namespace lanterra::vistrel {
namespace {

using testing::VistrelTest;

struct FaultCase {
    const char* name;
    // Puts the projector out of reach, or back (on = false / true).
    void (*reachable)(lanterra::pjsim::Simulator& sim, bool on);
    const char* message;  // the start of the fault's text
};

void refuse(lanterra::pjsim::Simulator& sim, bool on) {
    sim.refuseConnections(!on);
}

void standby(lanterra::pjsim::Simulator& sim, bool on) {
    auto state = sim.state();
    state.power = on;
    sim.setState(state);
}

class ShowFaultTest : public VistrelTest, public ::testing::WithParamInterface<FaultCase> {
  protected:
    void SetUp() override {
        VistrelTest::SetUp();
        connect();
        selectSimulator();
    }
    std::vector<lanterra::ui::Event> notices() const {
        std::vector<lanterra::ui::Event> out;
        for (auto& e : logged())
            if (e.kind == "notice") out.push_back(e);
        return out;
    }
    static std::string action(const lanterra::ui::Event& e) {
        for (const auto& [key, value] : e.extra)
            if (key == "action") return value;
        return {};
    }
};

TEST_P(ShowFaultTest, TheShowGoesOnAndTheProjectorGetsTheScreensSlideWhenItAnswers) {
    const FaultCase& c = GetParam();
    c.reachable(sim_, false);
    openAndRun(5);
    TransferState& t = state().transfer;
    ASSERT_TRUE(t.faultPending);

    // The presenter moves on; nothing waits for a click and no box is shown.
    host_->nextSlide();
    host_->nextSlide();
    EXPECT_EQ(host_->currentSlide(), 3);
    EXPECT_TRUE(boxes().empty()) << "a box would hold the show's keys: " << boxTexts()[0];
    auto up = notices();
    ASSERT_FALSE(up.empty());
    EXPECT_EQ(up.front().text.rfind(c.message, 0), 0u) << up.front().text;

    // Asked again every two seconds at the most, a key pressed or not.
    std::set<uint32_t> attempts{t.lastAttemptTick};
    const uint32_t start = TickCount();
    bool pressed = false;
    pumpUntil([&] {
        attempts.insert(t.lastAttemptTick);
        if (!pressed && TickCount() - start > 1000) pressed = host_->nextSlide();
        return TickCount() - start > 4500;
    });
    EXPECT_EQ(host_->currentSlide(), 4);
    ASSERT_GE(attempts.size(), 2u);
    for (auto it = std::next(attempts.begin()); it != attempts.end(); ++it)
        EXPECT_GE(*it - *std::prev(it), kFaultRetryMs) << "asked too soon";
    EXPECT_LE(attempts.size(), 4u);

    // The projector is back: the slide on the screen arrives without a key.
    const size_t before = sim_.viewerFiles().size();
    c.reachable(sim_, true);
    const uint32_t back = TickCount();
    EXPECT_TRUE(pumpUntil([&] { return !t.faultPending && sim_.viewerFiles().size() > before; }));
    EXPECT_LE(TickCount() - back, kFaultRetryMs + 500);
    EXPECT_NE(sim_.onScreen().find("PVtalk(4-5-0)"), std::string::npos) << sim_.onScreen();
    size_t opened = 0, closed = 0;
    for (const auto& e : notices()) (action(e) == "open" ? opened : closed) += 1;
    EXPECT_EQ(opened, closed) << "every message of the fault went";
    EXPECT_TRUE(boxes().empty());

    // After the show nothing asks any more, and a fault is a box again.
    c.reachable(sim_, false);
    host_->endShow();
    const uint32_t last = t.lastAttemptTick;
    pumpUntil([&] { return TickCount() - last > kFaultRetryMs + 300; });
    EXPECT_EQ(t.lastAttemptTick, last);
    EXPECT_FALSE(t.retryTimer.armed());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ShowFaultTest,
    ::testing::Values(FaultCase{"Unreachable", refuse, "Failure in the connection."},
                      FaultCase{"Standby", standby,
                                "Cannot send. Switch on the power of the projector."}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
}  // namespace lanterra::vistrel
