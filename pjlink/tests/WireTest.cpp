/*
 * Tests the pjlink wire helpers that need no socket: the line buffer that splits the byte stream
 * at CR, the greeting and reply parsers, class 2 notice and search-answer parsing, the input-code
 * checks, the password digest and command formatting. Most tests run a table of cases through one
 * function and check its result code and output fields. Each failure is tagged with the input
 * line.
 */
#include <gtest/gtest.h>

#include "pjlink/Digest.h"
#include "pjlink/Wire.h"
#include "pjlink/include/lanterra_pjlink.h"

namespace lanterra::pjlink {
namespace {

TEST(PjLinkLineBuffer, CutsLinesAtCrAndSkipsTheLfOfCrLf) {
    // 16 is the longest unfinished line the buffer holds.
    LineBuffer lines(16);
    // 14 bytes: a whole line with CR LF, then "%1IN", which stays until the next append completes
    // it; the LF is dropped rather than starting the next line.
    lines.append("%1POWR=1\r\n%1IN", 14);
    lines.append("PT=31\r", 6);
    EXPECT_EQ(lines.next(), "%1POWR=1");
    EXPECT_EQ(lines.next(), "%1INPT=31");
    // Nothing is left once both complete lines are taken.
    EXPECT_EQ(lines.next(), std::nullopt);
    EXPECT_FALSE(lines.overflowed());
}

TEST(PjLinkLineBuffer, ALineLongerThanTheLimitWithoutCrOverflows) {
    LineBuffer lines(16);
    std::string exact(16, 'x');
    // Exactly 16 bytes without CR is still within the limit.
    lines.append(exact.data(), exact.size());
    EXPECT_FALSE(lines.overflowed());
    // The 17th byte without a CR overflows.
    lines.append("x", 1);
    EXPECT_TRUE(lines.overflowed());
    // After an overflow no line is returned.
    EXPECT_EQ(lines.next(), std::nullopt);
}

TEST(PjLinkGreeting, ReadsBothFormsAndRefusesTheRest) {
    struct Case {
        const char* line;
        int result;
        bool needsPassword;
        const char* random;
    } cases[] = {
        {"PJLINK 0", PJLINK_OK, false, ""},
        {"PJLINK 1 498e4a67", PJLINK_OK, true, "498e4a67"},
        {"PJLINK ERRA", PJLINK_ERR_UNEXPECTED_ERRA, false, ""},
        {"PJLINK 1 ", PJLINK_ERR_BAD_GREETING, false, ""},
        {"PJLINK 1 has space", PJLINK_ERR_BAD_GREETING, false, ""},
        {"PJLINK 2", PJLINK_ERR_BAD_GREETING, false, ""},
        {"pjlink 0", PJLINK_ERR_BAD_GREETING, false, ""},
        {"%1POWR=1", PJLINK_ERR_BAD_GREETING, false, ""},
        {"", PJLINK_ERR_BAD_GREETING, false, ""},
    };
    // The failing cases expect needsPassword false and random empty, so a refused greeting must
    // leave the Greeting as constructed.
    for (const auto& c : cases) {
        Greeting greeting;
        EXPECT_EQ(parseGreeting(c.line, greeting), c.result) << c.line;
        EXPECT_EQ(greeting.needsPassword, c.needsPassword) << c.line;
        EXPECT_EQ(greeting.random, c.random) << c.line;
    }
}

// "PJLINK ERRA" counts as an authentication error without the %-frame, ERR5 is a plain value, and
// an embedded NUL or a tab makes the reply refused; the non-ASCII bytes in the INNM case are
// accepted.
TEST(PjLinkReply, ReadsValuesOkErrorsAndRefusesWhatBreaksTheProtocol) {
    using Kind = Reply::Kind;
    struct Case {
        std::string line;
        char classDigit;
        const char* command;
        int result;
        Kind kind;
        int error;
        const char* value;
    } cases[] = {
        {"%1POWR=1", '1', "POWR", PJLINK_OK, Kind::Value, 0, "1"},
        {"%1POWR=OK", '1', "POWR", PJLINK_OK, Kind::Ok, 0, ""},
        {"%1NAME=", '1', "NAME", PJLINK_OK, Kind::Value, 0, ""},
        {"%1LAMP=1000 1 20 0", '1', "LAMP", PJLINK_OK, Kind::Value, 0, "1000 1 20 0"},
        {"%2INNM=Hall \xe6\x97\xa5", '2', "INNM", PJLINK_OK, Kind::Value, 0, "Hall \xe6\x97\xa5"},
        {"%1POWR=ERR1", '1', "POWR", PJLINK_OK, Kind::Error, 1, ""},
        {"%1INPT=ERR2", '1', "INPT", PJLINK_OK, Kind::Error, 2, ""},
        {"%1POWR=ERR3", '1', "POWR", PJLINK_OK, Kind::Error, 3, ""},
        {"%1POWR=ERR4", '1', "POWR", PJLINK_OK, Kind::Error, 4, ""},
        {"%1POWR=ERRA", '1', "POWR", PJLINK_OK, Kind::AuthError, 0, ""},
        {"PJLINK ERRA", '1', "POWR", PJLINK_OK, Kind::AuthError, 0, ""},
        {"%1POWR=ERR5", '1', "POWR", PJLINK_OK, Kind::Value, 0, "ERR5"},
        {"1POWR=1", '1', "POWR", PJLINK_ERR_BAD_REPLY, Kind::Value, 0, ""},
        {"%2POWR=1", '1', "POWR", PJLINK_ERR_BAD_REPLY, Kind::Value, 0, ""},
        {"%1INPT=11", '1', "POWR", PJLINK_ERR_BAD_REPLY, Kind::Value, 0, ""},
        {"%1POWR 1", '1', "POWR", PJLINK_ERR_BAD_REPLY, Kind::Value, 0, ""},
        {"%1POWR", '1', "POWR", PJLINK_ERR_BAD_REPLY, Kind::Value, 0, ""},
        {std::string("%1POWR=1\0", 9), '1', "POWR", PJLINK_ERR_BAD_REPLY, Kind::Value, 0, ""},
        {"%1NAME=tab\there", '1', "NAME", PJLINK_ERR_BAD_REPLY, Kind::Value, 0, ""},
    };
    for (const auto& c : cases) {
        Reply reply;
        EXPECT_EQ(parseReply(c.line, c.classDigit, c.command, reply), c.result) << c.line;
        // A refused reply's fields are not checked.
        if (c.result != PJLINK_OK) continue;
        EXPECT_EQ(reply.kind, c.kind) << c.line;
        EXPECT_EQ(reply.error, c.error) << c.line;
        EXPECT_EQ(reply.value, c.value) << c.line;
    }
}

// Only "%2" lines with an upper-case command, '=' and a non-empty value are accepted.
TEST(PjLinkNoticeLine, ReadsClassTwoNoticesOnly) {
    struct Case {
        const char* line;
        bool accepted;
        const char* command;
        const char* value;
    } cases[] = {
        {"%2POWR=0", true, "POWR", "0"},
        {"%2LKUP=02:00:00:00:00:01", true, "LKUP", "02:00:00:00:00:01"},
        {"%2ERST=000200", true, "ERST", "000200"},
        {"%1POWR=0", false, "", ""},
        {"%2POWR=", false, "", ""},
        {"%2powr=1", false, "", ""},
        {"%2POWR 1", false, "", ""},
        {"2POWR=1", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        auto notice = parseNotice(c.line);
        ASSERT_EQ(notice.has_value(), c.accepted) << c.line;
        if (!notice) continue;
        EXPECT_EQ(notice->command, c.command);
        EXPECT_EQ(notice->value, c.value);
    }
}

// Six colon-separated hex pairs exactly, class 2 only; letters come back lower-case.
TEST(PjLinkSearchAnswer, ReadsTheMacAddressInLowerCase) {
    EXPECT_EQ(parseSearchAnswer("%2ACKN=0A:1b:2C:3d:4E:5f"), "0a:1b:2c:3d:4e:5f");
    for (const char* bad :
         {"%2ACKN=0A:1b:2C:3d:4E", "%2ACKN=0A-1b-2C-3d-4E-5f", "%2ACKN=0G:1b:2C:3d:4E:5f",
          "%1ACKN=0A:1b:2C:3d:4E:5f", "%2ACKN=0A:1b:2C:3d:4E:5f0", "%2SRCH"})
        EXPECT_EQ(parseSearchAnswer(bad), std::nullopt) << bad;
    // datagramLine keeps what comes before the first CR and drops the rest.
    EXPECT_EQ(datagramLine(std::string_view("%2SRCH\rtrailing")), "%2SRCH");
}

// isInputCode takes a kind digit 1 to 6 followed by 1 to 9 or an upper-case letter;
// isClass1InputCode only takes kinds 1 to 5 with a digit 1 to 9.
TEST(PjLinkInputCode, ClassOneTakesKindsOneToFiveAndDigits) {
    struct Case {
        const char* code;
        bool any;
        bool class1;
    } cases[] = {
        {"11", true, true},   {"59", true, true},   {"3A", true, false},
        {"61", true, false},  {"10", false, false}, {"71", false, false},
        {"1a", false, false}, {"1", false, false},  {"111", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isInputCode(c.code), c.any) << c.code;
        EXPECT_EQ(isClass1InputCode(c.code), c.class1) << c.code;
    }
}

TEST(PjLinkDigest, IsTheMd5OfRandomAndPassword) {
    // The digest of the standard's own example: random 498e4a67, password JBMIAProjectorLink.
    EXPECT_EQ(passwordDigest("498e4a67", "JBMIAProjectorLink"), "5dcf2b4ce8da015248d68d7c6e3764ff");
    EXPECT_EQ(passwordDigest("", ""), "d47674ac2c7e54972b55dccb0338e717");
}

TEST(PjLinkCommandLine, EndsWithCr) {
    // "%", the class digit, the command, a space, the parameter, then CR.
    EXPECT_EQ(commandLine('2', "INNM", "?31"), "%2INNM ?31\r");
}

}  // namespace
}  // namespace lanterra::pjlink
