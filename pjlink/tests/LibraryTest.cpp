// Every command of both classes against the simulator's PJLink face, and the
// password: right, wrong, none asked.
#include <gtest/gtest.h>

#include <string>

#include "pjlink/tests/PjsimFixture.h"
#include "platform/testing/Poll.h"

namespace lanterra::pjlink::testing {
namespace {

// Class 1 projector with default settings and a session opened without a password, ready before
// each test.
class PjLinkClassOne : public PjsimFixture {
  protected:
    void SetUp() override {
        PjsimFixture::SetUp();
        // start() returns the TCP port and open() the session handle; a failure of either stops
        // the test in SetUp.
        ASSERT_GT(start({}), 0);
        ASSERT_GE(open(), 0);
    }
};

class PjLinkClassTwo : public PjsimFixture {
  protected:
    void SetUp() override {
        PjsimFixture::SetUp();
        pjsim::PjlinkSettings settings;
        settings.projectorClass = 2;
        pjsim::ProjectorState state;
        // The extra terminal and its name are put in the state before the face starts, so they are
        // in place from the first command.
        state.terminals.push_back(7);
        state.terminalNames.push_back("MEDIA PLAYER");  // an internal input: "61"
        simulator_.setState(state);
        ASSERT_GT(start(settings), 0);
        ASSERT_GE(open(), 0);
    }
};

TEST_F(PjLinkClassOne, PowerSwitchesTheProjectorBothFacesShare) {
    EXPECT_EQ(PjLinkGetClass(session_), 1);
    EXPECT_EQ(PjLinkSetPower(session_, 0), PJLINK_OK);
    int state = -1;
    EXPECT_EQ(PjLinkGetPower(session_, &state), PJLINK_OK);
    EXPECT_EQ(state, PJLINK_POWER_STANDBY);
    // The simulator's state is shared with its other face, so a PJLink command shows up there
    // directly.
    EXPECT_FALSE(simulator_.state().power);
    // In standby the projector takes no input.
    EXPECT_EQ(PjLinkSetInput(session_, "12"), PJLINK_ERR_UNAVAILABLE_TIME);
    EXPECT_EQ(PjLinkSetPower(session_, 1), PJLINK_OK);
    EXPECT_TRUE(simulator_.state().power);

    // What the other face sets, PJLink reads.
    auto s = simulator_.state();
    // Power off with the lamp cooling reads as cooling through PJLink, and a power-on during
    // cooling is refused as unavailable for now.
    s.power = false;
    s.lampCooling = true;
    simulator_.setState(s);
    EXPECT_EQ(PjLinkGetPower(session_, &state), PJLINK_OK);
    EXPECT_EQ(state, PJLINK_POWER_COOLING);
    EXPECT_EQ(PjLinkSetPower(session_, 1), PJLINK_ERR_UNAVAILABLE_TIME);
}

TEST_F(PjLinkClassOne, InputsAreSwitchedByCodeAndListed) {
    char text[PJLINK_TEXT_SIZE];
    EXPECT_EQ(PjLinkGetInputList(session_, text, sizeof text), PJLINK_OK);
    EXPECT_STREQ(text, "11 12 21 22 31 41");
    EXPECT_EQ(PjLinkSetInput(session_, "31"), PJLINK_OK);
    EXPECT_EQ(simulator_.state().input, 5);  // HDMI
    EXPECT_EQ(PjLinkGetInput(session_, text, sizeof text), PJLINK_OK);
    EXPECT_STREQ(text, "31");
    // A class 1 code that matches no terminal is out of parameter, unlike the class 2 codes below,
    // which are refused for their class.
    EXPECT_EQ(PjLinkSetInput(session_, "59"), PJLINK_ERR_OUT_OF_PARAMETER);
    // Kind 6 and letters are class 2 inputs.
    EXPECT_EQ(PjLinkSetInput(session_, "61"), PJLINK_ERR_NEEDS_CLASS_2);
    EXPECT_EQ(PjLinkSetInput(session_, "3A"), PJLINK_ERR_NEEDS_CLASS_2);
    // A buffer too small for the list fails without a cut list.
    EXPECT_EQ(PjLinkGetInputList(session_, text, 5), PJLINK_ERR_BUFFER);
    // On that failure the buffer is left holding an empty string.
    EXPECT_STREQ(text, "");
}

TEST_F(PjLinkClassOne, MutesVideoAudioAndBoth) {
    // The rows build on each other: muting video, then audio, leaves both muted, and unmuting
    // video afterwards leaves only audio muted.
    struct Case {
        int what, on;
        int video, audio;
    } cases[] = {
        {PJLINK_MUTE_VIDEO, 1, 1, 0}, {PJLINK_MUTE_AUDIO, 1, 1, 1}, {PJLINK_MUTE_VIDEO, 0, 0, 1},
        {PJLINK_MUTE_BOTH, 1, 1, 1},  {PJLINK_MUTE_BOTH, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(PjLinkSetMute(session_, c.what, c.on), PJLINK_OK);
        int video = -1, audio = -1;
        ASSERT_EQ(PjLinkGetMute(session_, &video, &audio), PJLINK_OK);
        EXPECT_EQ(video, c.video) << c.what << c.on;
        EXPECT_EQ(audio, c.audio) << c.what << c.on;
        auto s = simulator_.state();
        // The simulator's picture and sound mute must match what PJLink reports after every row.
        EXPECT_EQ(s.pictureMute, c.video == 1);
        EXPECT_EQ(s.soundMute, c.audio == 1);
    }
}

TEST_F(PjLinkClassOne, ErrorsAndLampFollowTheProjectorsState) {
    auto s = simulator_.state();
    // Lamp status 1 must come back as a warning and filter status 7 as an error, at the positions
    // given in the expected array below.
    s.errorStatus[PJLINK_PART_LAMP] = 1;
    s.errorStatus[PJLINK_PART_FILTER] = 7;
    // Lamp usage is kept in seconds. 1234 hours plus 59 seconds must read back as 1234 whole
    // hours.
    s.lampUsage = 1234 * 3600 + 59;
    simulator_.setState(s);
    int parts[PJLINK_PARTS];
    ASSERT_EQ(PjLinkGetErrors(session_, parts), PJLINK_OK);
    const int expected[PJLINK_PARTS] = {0, PJLINK_STATUS_WARNING, 0, 0, PJLINK_STATUS_ERROR, 0};
    for (int i = 0; i < PJLINK_PARTS; ++i) EXPECT_EQ(parts[i], expected[i]) << i;
    PjLinkLamp lamps[PJLINK_MAX_LAMPS];
    // The result is the number of lamps, here 1.
    ASSERT_EQ(PjLinkGetLamps(session_, lamps, PJLINK_MAX_LAMPS), 1);
    EXPECT_EQ(lamps[0].hours, 1234);
    EXPECT_EQ(lamps[0].on, 1);
    // The count comes back even without room.
    EXPECT_EQ(PjLinkGetLamps(session_, nullptr, 0), 1);
}

TEST_F(PjLinkClassOne, TextsOfClassOneAndRefusalOfClassTwo) {
    struct Case {
        int which;
        int result;
        const char* text;
    } cases[] = {
        {PJLINK_TEXT_NAME, PJLINK_OK, "PJSIM"},
        {PJLINK_TEXT_MANUFACTURER, PJLINK_OK, "Lanterra"},
        {PJLINK_TEXT_PRODUCT, PJLINK_OK, "pjsim"},
        {PJLINK_TEXT_OTHER, PJLINK_OK, "simulated projector"},
        {PJLINK_TEXT_SERIAL_NUMBER, PJLINK_ERR_NEEDS_CLASS_2, ""},
        {PJLINK_TEXT_SOFTWARE_VERSION, PJLINK_ERR_NEEDS_CLASS_2, ""},
        {PJLINK_TEXT_INPUT_RESOLUTION, PJLINK_ERR_NEEDS_CLASS_2, ""},
    };
    for (const auto& c : cases) {
        // The buffer starts empty so the refused rows can check that nothing was written.
        char text[PJLINK_TEXT_SIZE] = "";
        EXPECT_EQ(PjLinkGetText(session_, c.which, text, sizeof text), c.result) << c.which;
        EXPECT_STREQ(text, c.text) << c.which;
    }
    int value;
    char name[PJLINK_TEXT_SIZE];
    // Each class 2 command must be refused on a class 1 session.
    EXPECT_EQ(PjLinkGetFilterHours(session_, &value), PJLINK_ERR_NEEDS_CLASS_2);
    EXPECT_EQ(PjLinkGetFreeze(session_, &value), PJLINK_ERR_NEEDS_CLASS_2);
    EXPECT_EQ(PjLinkSetFreeze(session_, 1), PJLINK_ERR_NEEDS_CLASS_2);
    EXPECT_EQ(PjLinkGetInputName(session_, "11", name, sizeof name), PJLINK_ERR_NEEDS_CLASS_2);
    EXPECT_EQ(PjLinkAdjustVolume(session_, PJLINK_VOLUME_SPEAKER, 1), PJLINK_ERR_NEEDS_CLASS_2);
}

TEST_F(PjLinkClassOne, AHostNameIsLookedUp) {
    // A host name instead of a dotted address must be resolved before connecting.
    int session = PjLinkOpen("localhost", port_, nullptr, 3000);
    ASSERT_GE(session, 0);
    EXPECT_EQ(PjLinkSetPower(session, 0), PJLINK_OK);
    EXPECT_FALSE(simulator_.state().power);
    PjLinkClose(session);
}

// Replaces the fixture's session and face with a face that closes idle connections after 50 ms;
// open() then stores the new session in session_ for TearDown.
TEST_F(PjLinkClassOne, AConnectionTheProjectorClosedWhileIdleIsMadeAgain) {
    PjLinkClose(session_);
    pjsim::PjlinkSettings settings;
    settings.idleCloseMs = 50;
    ASSERT_GT(start(settings), 0);
    ASSERT_GE(open(), 0);
    // The face closes the idle connection; the next command makes a new one.
    ASSERT_TRUE(
        sandbox::pollUntil(std::chrono::seconds(5), [&] { return face_->openConnections() == 0; }));
    int state = -1;
    EXPECT_EQ(PjLinkGetPower(session_, &state), PJLINK_OK);
    EXPECT_EQ(state, PJLINK_POWER_ON);
    // Two connections: the one from open() and the one the library made again for GetPower.
    EXPECT_EQ(face_->connectionsAccepted(), 2);
}

TEST_F(PjLinkClassTwo, InputsOfClassTwoByCodeAndName) {
    EXPECT_EQ(PjLinkGetClass(session_), 2);
    char text[PJLINK_TEXT_SIZE];
    EXPECT_EQ(PjLinkGetInputList(session_, text, sizeof text), PJLINK_OK);
    // Class 2 lists the terminal added in SetUp as "61", after the built-in inputs.
    EXPECT_STREQ(text, "11 12 21 22 31 41 61");
    EXPECT_EQ(PjLinkSetInput(session_, "61"), PJLINK_OK);
    // Selecting "61" sets the simulator's input to the terminal number pushed in SetUp, 7.
    EXPECT_EQ(simulator_.state().input, 7);
    EXPECT_EQ(PjLinkGetInput(session_, text, sizeof text), PJLINK_OK);
    EXPECT_STREQ(text, "61");
    EXPECT_EQ(PjLinkGetInputName(session_, "61", text, sizeof text), PJLINK_OK);
    EXPECT_STREQ(text, "MEDIA PLAYER");
    EXPECT_EQ(PjLinkGetInputName(session_, "31", text, sizeof text), PJLINK_OK);
    // A built-in input's name comes from the simulator, "HDMI" for "31".
    EXPECT_STREQ(text, "HDMI");
    EXPECT_EQ(PjLinkGetInputName(session_, "5Z", text, sizeof text), PJLINK_ERR_OUT_OF_PARAMETER);
}

TEST_F(PjLinkClassTwo, TextsOfBothClasses) {
    struct Case {
        int which;
        const char* text;
    } cases[] = {
        {PJLINK_TEXT_NAME, "PJSIM"},
        {PJLINK_TEXT_SERIAL_NUMBER, "PJSIM-0001"},
        {PJLINK_TEXT_SOFTWARE_VERSION, "3.0"},
        {PJLINK_TEXT_INPUT_RESOLUTION, "1024x768"},
        {PJLINK_TEXT_RECOMMENDED_RESOLUTION, "1024x768"},
        {PJLINK_TEXT_LAMP_MODEL, "LMP-SIM1"},
        {PJLINK_TEXT_FILTER_MODEL, "FLT-SIM1"},
    };
    for (const auto& c : cases) {
        char text[PJLINK_TEXT_SIZE] = "";
        EXPECT_EQ(PjLinkGetText(session_, c.which, text, sizeof text), PJLINK_OK) << c.which;
        EXPECT_STREQ(text, c.text) << c.which;
    }
    // Without a signal (in standby) the input resolution is "-".
    ASSERT_EQ(PjLinkSetPower(session_, 0), PJLINK_OK);
    char text[PJLINK_TEXT_SIZE];
    EXPECT_EQ(PjLinkGetText(session_, PJLINK_TEXT_INPUT_RESOLUTION, text, sizeof text), PJLINK_OK);
    EXPECT_STREQ(text, "-");
}

TEST_F(PjLinkClassTwo, FilterFreezeAndVolume) {
    int value = -1;
    EXPECT_EQ(PjLinkGetFilterHours(session_, &value), PJLINK_OK);
    // The filter hours reported by the simulator's default state.
    EXPECT_EQ(value, 1800);
    EXPECT_EQ(PjLinkSetFreeze(session_, 1), PJLINK_OK);
    EXPECT_EQ(PjLinkGetFreeze(session_, &value), PJLINK_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(PjLinkSetFreeze(session_, 0), PJLINK_OK);
    EXPECT_EQ(PjLinkGetFreeze(session_, &value), PJLINK_OK);
    EXPECT_EQ(value, 0);
    // Only the result codes are checked; the volume itself is never read back.
    EXPECT_EQ(PjLinkAdjustVolume(session_, PJLINK_VOLUME_SPEAKER, 1), PJLINK_OK);
    EXPECT_EQ(PjLinkAdjustVolume(session_, PJLINK_VOLUME_MICROPHONE, 0), PJLINK_OK);
}

// No SetUp of its own: each test starts the face with the settings it needs and opens its own
// sessions.
class PjLinkPasswordOnPjsim : public PjsimFixture {};

TEST_F(PjLinkPasswordOnPjsim, RightWrongAndNone) {
    pjsim::PjlinkSettings settings;
    settings.password = "JBMIAProjectorLink";
    ASSERT_GT(start(settings), 0);
    struct Case {
        const char* password;
        int result;
    } cases[] = {
        {"JBMIAProjectorLink", PJLINK_OK},
        {"jbmiaprojectorlink", PJLINK_ERR_WRONG_PASSWORD},
        {"", PJLINK_ERR_PASSWORD_NEEDED},
        {nullptr, PJLINK_ERR_PASSWORD_NEEDED},
    };
    for (const auto& c : cases) {
        int session = PjLinkOpen("127.0.0.1", port_, c.password, 3000);
        if (c.result != PJLINK_OK) {
            // On failure PjLinkOpen returns the negative error code in place of a session handle.
            EXPECT_EQ(session, c.result) << (c.password ? c.password : "(null)");
            continue;
        }
        ASSERT_GE(session, 0);
        EXPECT_EQ(PjLinkSetPower(session, 0), PJLINK_OK);
        int state = -1;
        EXPECT_EQ(PjLinkGetPower(session, &state), PJLINK_OK);
        EXPECT_EQ(state, PJLINK_POWER_STANDBY);
        PjLinkClose(session);
    }
}

TEST_F(PjLinkPasswordOnPjsim, AGivenPasswordIsNotSentToAProjectorThatAsksNone) {
    ASSERT_GT(start({}), 0);
    // A password given to a projector that asks for none must not stop the session from opening or
    // working.
    ASSERT_GE(open("unused"), 0);
    int state = -1;
    EXPECT_EQ(PjLinkGetPower(session_, &state), PJLINK_OK);
}

}  // namespace
}  // namespace lanterra::pjlink::testing
