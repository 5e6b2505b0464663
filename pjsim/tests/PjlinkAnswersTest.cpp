/*
 * Checks that PjlinkAnswers turns PJLink text lines into reply lines against a Projector. One test
 * covers how input codes are built from terminal names. Another runs a table of lines for a class
 * 1 or class 2 answerer. The last drives power through the projector's own lamp timing, so the
 * PJLink state follows the projector state.
 */
#include <gtest/gtest.h>

#include "pjsim/PjlinkAnswers.h"
#include "platform/testing/Poll.h"

namespace lanterra::pjsim {
namespace {

// Judging by the expected codes, the first digit follows the kind of terminal and the second
// counts terminals of that kind: COMPUTER1 and RGB become 11 and 12, HDMI1 and DVI become 31 and
// 32.
TEST(PjlinkInputCodes, FollowTheTerminalNamesAndCountPerKind) {
    ProjectorState state;
    state.terminals = {1, 2, 3, 4, 5, 6, 7, 8};
    state.terminalNames = {"COMPUTER1", "RGB", "VIDEO", "HDMI1", "DVI", "USB", "LAN", "TUNER"};
    EXPECT_EQ(pjlinkInputCodes(state),
              (std::vector<std::string>{"11", "12", "21", "31", "32", "41", "51", "61"}));
}

// Each case gets a fresh answerer and projector, so one case's state cannot leak into the next;
// before is sent first only when it is not empty.
TEST(PjlinkAnswers, AnswerEachLineAsAClassOrTwoProjector) {
    struct Case {
        int projectorClass;
        const char* line;
        const char* reply;
        const char* before = "";  // a line answered first
    } cases[] = {
        {1, "%1POWR ?", "%1POWR=1"},
        {1, "%1POWR 2", "%1POWR=ERR2"},
        {1, "%1INPT 21", "%1INPT=OK"},
        {1, "%1AVMT 31", "%1AVMT=OK"},
        {1, "%1AVMT ?", "%1AVMT=31", "%1AVMT 31"},
        {1, "%1AVMT ?", "%1AVMT=11", "%1AVMT 11"},
        {1, "%1INPT 21", "%1INPT=ERR3", "%1POWR 0"},
        {1, "%1AVMT 40", "%1AVMT=ERR2"},
        {1, "%1CLSS ?", "%1CLSS=1"},
        {1, "%2SNUM ?", "%2SNUM=ERR1"},
        {1, "%1XXXX ?", "%1XXXX=ERR1"},
        {1, "%1POWR", "%1POWR=ERR1"},
        {1, "POWR ?", "%1WR ?=ERR1"},
        {1, "%", "%1=ERR1"},
        {2, "%2INNM ?31", "%2INNM=HDMI"},
        {2, "%2INNM ?39", "%2INNM=ERR2"},
        {2, "%2FREZ 1", "%2FREZ=OK"},
        {2, "%2FREZ ?", "%2FREZ=1", "%2FREZ 1"},
        {2, "%2RRES ?", "%2RRES=1024x768"},
        {2, "%3CLSS ?", "%3CLSS=ERR1"},
    };
    for (const auto& c : cases) {
        PjlinkAnswers answers(c.projectorClass);
        Projector projector;
        // The before line's reply is thrown away; only its effect on the projector matters to the
        // query that follows.
        if (*c.before) answers.answer(c.before, projector);
        EXPECT_EQ(answers.answer(c.line, projector), c.reply) << c.line;
    }
}

// Power goes through the projector's own warm-up and cool-down, so both faces
// tell the same state: 3 while warming up, 2 while cooling, and no power
// command in between.
TEST(PjlinkAnswers, PowerWarmsUpAndCoolsDownAsTheProjectorDoes) {
    PjlinkAnswers answers(1);
    Projector projector;
    projector.state().power = false;
    projector.state().warmUpMs = 200;
    projector.state().coolDownMs = 200;
    EXPECT_EQ(answers.answer("%1POWR 1", projector), "%1POWR=OK");
    EXPECT_TRUE(projector.state().lampWarming);
    EXPECT_EQ(answers.answer("%1POWR ?", projector), "%1POWR=3");
    EXPECT_EQ(answers.answer("%1POWR 0", projector), "%1POWR=ERR3");
    // A 200 ms warm-up ends well inside the 5 s poll; the power query moves from 3 to 1 once it is
    // over.
    EXPECT_TRUE(sandbox::pollUntil(std::chrono::seconds(5), [&] {
        return answers.answer("%1POWR ?", projector) == "%1POWR=1";
    }));
    // Only once the lamp is on is power off accepted; a power command while warming gets ERR3.
    EXPECT_EQ(answers.answer("%1POWR 0", projector), "%1POWR=OK");
    EXPECT_EQ(answers.answer("%1POWR ?", projector), "%1POWR=2");
    EXPECT_EQ(answers.answer("%1POWR 1", projector), "%1POWR=ERR3");
    EXPECT_TRUE(sandbox::pollUntil(std::chrono::seconds(5), [&] {
        return answers.answer("%1POWR ?", projector) == "%1POWR=0";
    }));
}

}  // namespace
}  // namespace lanterra::pjsim
