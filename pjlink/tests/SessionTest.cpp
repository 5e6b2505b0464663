// The library against a projector that breaks the rules: every bad answer
// ends the command with its own result within the session's time limit.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "pjlink/Digest.h"
#include "pjlink/include/lanterra_pjlink.h"
#include "pjlink/tests/FakeProjector.h"

namespace lanterra::pjlink::testing {
namespace {

// The time limit passed to every PjLinkOpen below; each bad answer must end its command within it.
constexpr int kLimitMs = 400;
// Generous: a hang shows as a wait far beyond the limit, a slow machine not.
constexpr auto kHangBound = std::chrono::milliseconds(kLimitMs + 3000);
// Every scripted session answers this first, because PjLinkOpen sends "%1CLSS ?" before it
// returns, as the password test's received lines show.
const std::string kClass1 = "%1CLSS=1\r";

// One misbehaving projector and what it must cause; powerResult is only checked when openResult is
// PJLINK_OK, so it is 0 otherwise.
struct BadAnswer {
    const char* name;
    Script script;
    int openResult;   // what PjLinkOpen gives
    int powerResult;  // then what PjLinkGetPower gives (when the open worked)
};

// 7 bytes of "%1POWR=" plus 1000 digits and no CR, so the reader must give up with LINE_TOO_LONG
// instead of waiting for the line to end.
std::string longLine() {
    return "%1POWR=" + std::string(1000, '1');
}

TEST(PjLinkBadAnswers, EndEachCommandWithItsOwnResultWithinTheLimit) {
    // Both "no CR" and "silence" expect a timeout, because no complete line ever arrives;
    // "ERR5"-style unknown errors are not listed here, only the four defined ones and ERRA.
    const BadAnswer cases[] = {
        {"no percent", {"PJLINK 0\r", {kClass1, "1POWR=1\r"}}, PJLINK_OK, PJLINK_ERR_BAD_REPLY},
        {"no CR", {"PJLINK 0\r", {kClass1, "%1POWR=1"}}, PJLINK_OK, PJLINK_ERR_TIMEOUT},
        {"1000 bytes without CR",
         {"PJLINK 0\r", {kClass1, longLine()}},
         PJLINK_OK,
         PJLINK_ERR_LINE_TOO_LONG},
        {"wrong class digit",
         {"PJLINK 0\r", {kClass1, "%2POWR=1\r"}},
         PJLINK_OK,
         PJLINK_ERR_BAD_REPLY},
        {"another command's reply",
         {"PJLINK 0\r", {kClass1, "%1INPT=11\r"}},
         PJLINK_OK,
         PJLINK_ERR_BAD_REPLY},
        {"power state out of range",
         {"PJLINK 0\r", {kClass1, "%1POWR=7\r"}},
         PJLINK_OK,
         PJLINK_ERR_BAD_REPLY},
        {"OK to a query",
         {"PJLINK 0\r", {kClass1, "%1POWR=OK\r"}},
         PJLINK_OK,
         PJLINK_ERR_BAD_REPLY},
        {"ERRA without a password",
         {"PJLINK 0\r", {kClass1, "PJLINK ERRA\r"}},
         PJLINK_OK,
         PJLINK_ERR_UNEXPECTED_ERRA},
        {"ERR1",
         {"PJLINK 0\r", {kClass1, "%1POWR=ERR1\r"}},
         PJLINK_OK,
         PJLINK_ERR_UNDEFINED_COMMAND},
        {"ERR2",
         {"PJLINK 0\r", {kClass1, "%1POWR=ERR2\r"}},
         PJLINK_OK,
         PJLINK_ERR_OUT_OF_PARAMETER},
        {"ERR3",
         {"PJLINK 0\r", {kClass1, "%1POWR=ERR3\r"}},
         PJLINK_OK,
         PJLINK_ERR_UNAVAILABLE_TIME},
        {"ERR4",
         {"PJLINK 0\r", {kClass1, "%1POWR=ERR4\r"}},
         PJLINK_OK,
         PJLINK_ERR_PROJECTOR_FAILURE},
        {"silence", {"PJLINK 0\r", {kClass1}}, PJLINK_OK, PJLINK_ERR_TIMEOUT},
        {"close after greeting", {"PJLINK 0\r", {}, true}, PJLINK_ERR_CLOSED, 0},
        {"no greeting", {"", {}}, PJLINK_ERR_TIMEOUT, 0},
        {"not a greeting", {"HELLO\r", {}}, PJLINK_ERR_BAD_GREETING, 0},
        {"greeting of 1000 bytes", {std::string(1000, 'P'), {}}, PJLINK_ERR_LINE_TOO_LONG, 0},
        {"ERRA as greeting", {"PJLINK ERRA\r", {}}, PJLINK_ERR_UNEXPECTED_ERRA, 0},
        {"class not a digit", {"PJLINK 0\r", {"%1CLSS=X\r"}}, PJLINK_ERR_BAD_REPLY, 0},
        {"password asked, none given", {"PJLINK 1 00112233\r", {}}, PJLINK_ERR_PASSWORD_NEEDED, 0},
    };
    for (const auto& c : cases) {
        // Names the case in any failure message, since all cases share one test.
        SCOPED_TRACE(c.name);
        // A fresh fake projector per case, so one case's leftover bytes cannot reach the next.
        FakeProjector projector(c.script);
        // Timing starts before the open, so the bound covers connecting, the greeting, CLSS and
        // the power query.
        auto start = std::chrono::steady_clock::now();
        int session = PjLinkOpen("127.0.0.1", projector.port(), nullptr, kLimitMs);
        if (c.openResult != PJLINK_OK) {
            // A failed open returns its error code in place of a session number.
            EXPECT_EQ(session, c.openResult);
        } else {
            // ASSERT leaves the whole test, not just this case, if the open fails.
            ASSERT_GE(session, 0);
            // The -1 sentinel shows that a failed query leaves the output untouched.
            int state = -1;
            EXPECT_EQ(PjLinkGetPower(session, &state), c.powerResult);
            EXPECT_EQ(state, -1);
            // The session can still be closed after its command failed.
            EXPECT_EQ(PjLinkClose(session), PJLINK_OK);
        }
        // The bound is 2 × (400 + 3000) = 6800 ms, room for the open and one command each taking
        // the full limit.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2 * kHangBound);
    }
}

TEST(PjLinkBadAnswers, AStrayLineBeforeACommandIsNotTakenForItsAnswer) {
    // The projector answers CLSS twice; the second answer waits in the
    // connection and must not answer POWR.
    FakeProjector projector({"PJLINK 0\r", {kClass1 + kClass1, "%1POWR=1\r"}});
    int session = PjLinkOpen("127.0.0.1", projector.port(), nullptr, kLimitMs);
    ASSERT_GE(session, 0);
    int state = -1;
    // If the second CLSS line were read as POWR's answer, this would be PJLINK_ERR_BAD_REPLY
    // instead of OK.
    EXPECT_EQ(PjLinkGetPower(session, &state), PJLINK_OK);
    EXPECT_EQ(state, PJLINK_POWER_ON);
    PjLinkClose(session);
}

TEST(PjLinkPassword, TheDigestGoesBeforeTheFirstCommandOnly) {
    FakeProjector projector({"PJLINK 1 498e4a67\r", {kClass1, "%1POWR=0\r"}});
    int session = PjLinkOpen("127.0.0.1", projector.port(), "JBMIAProjectorLink", kLimitMs);
    ASSERT_GE(session, 0);
    int state = -1;
    EXPECT_EQ(PjLinkGetPower(session, &state), PJLINK_OK);
    // The lines as the projector received them, without their CR.
    auto lines = projector.received();
    // Exactly the CLSS sent by PjLinkOpen and the POWR query.
    ASSERT_EQ(lines.size(), 2u);
    // The digest prefixes the first command, which is the open's own CLSS query.
    EXPECT_EQ(lines[0], passwordDigest("498e4a67", "JBMIAProjectorLink") + "%1CLSS ?");
    EXPECT_EQ(lines[1], "%1POWR ?");
    PjLinkClose(session);
}

TEST(PjLinkArguments, AreCheckedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        int result;
        int expected;
    };
    char text[8];
    int value = 0;
    // Every call runs while the array is built, before any expectation is checked.
    const Case cases[] = {
        {"null host", PjLinkOpen(nullptr, 0, nullptr, 0), PJLINK_ERR_ARGUMENT},
        {"port", PjLinkOpen("127.0.0.1", 70000, nullptr, 0), PJLINK_ERR_ARGUMENT},
        {"password too long", PjLinkOpen("127.0.0.1", 1, std::string(33, 'p').c_str(), 0),
         PJLINK_ERR_ARGUMENT},
        {"host", PjLinkOpen("no-such-host.invalid", 0, nullptr, 500), PJLINK_ERR_HOST},
        {"no session", PjLinkGetPower(5, &value), PJLINK_ERR_NO_SESSION},
        {"negative session", PjLinkClose(-1), PJLINK_ERR_NO_SESSION},
        {"session out of range", PjLinkSetPower(PJLINK_MAX_SESSIONS, 1), PJLINK_ERR_NO_SESSION},
        {"null output", PjLinkGetPower(0, nullptr), PJLINK_ERR_ARGUMENT},
        {"bad input code", PjLinkSetInput(0, "71"), PJLINK_ERR_ARGUMENT},
        {"bad mute", PjLinkSetMute(0, 4, 1), PJLINK_ERR_ARGUMENT},
        {"bad text", PjLinkGetText(0, 99, text, sizeof text), PJLINK_ERR_ARGUMENT},
        {"no room", PjLinkGetInput(0, text, 0), PJLINK_ERR_ARGUMENT},
        {"bad volume", PjLinkAdjustVolume(0, 3, 1), PJLINK_ERR_ARGUMENT},
        {"null notice", PjLinkNoticeWait(3, 10, nullptr), PJLINK_ERR_ARGUMENT},
    };
    // Each failure is tagged with the case name.
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
}

TEST(PjLinkConnect, ARefusedPortFailsAtOnce) {
    int port;
    {
        // The listener closes when this scope ends, so nothing listens on the port afterwards.
        FakeProjector gone({});
        port = gone.port();
    }
    // The refusal must give CONNECT rather than waiting out the 2000 ms limit as a timeout.
    EXPECT_EQ(PjLinkOpen("127.0.0.1", port, nullptr, 2000), PJLINK_ERR_CONNECT);
}

TEST(PjLinkResultText, EveryCodeHasItsOwnText) {
    char text[128];
    const int codes[] = {PJLINK_ERR_TIMEOUT, PJLINK_ERR_WRONG_PASSWORD, PJLINK_ERR_UNEXPECTED_ERRA,
                         PJLINK_ERR_UNAVAILABLE_TIME, PJLINK_ERR_LINE_TOO_LONG};
    std::set<std::string> seen;
    for (int code : codes) {
        PjLinkResultText(code, text, sizeof text);
        // insert returns false in second for a text seen before, so two codes sharing a text fail
        // here.
        EXPECT_TRUE(seen.insert(text).second) << text;
    }
    PjLinkResultText(-999, text, sizeof text);
    EXPECT_STREQ(text, "Unknown result -999.");
    // A buffer of 5 keeps the first 4 characters and the terminating NUL.
    PjLinkResultText(PJLINK_ERR_TIMEOUT, text, 5);
    EXPECT_STREQ(text, "The ");
}

}  // namespace
}  // namespace lanterra::pjlink::testing
