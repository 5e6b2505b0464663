// Each projector operation against the simulator: the bytes it sends and the
// reply fields it reads back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "linqwire/include/linqwire.h"
#include "quorvex/Commands.h"
#include "quorvex/tests/SimulatorFixture.h"

namespace lanterra::pjctl::testing {
namespace {

using Action = FaultRule::Action;

// Fixture for the command tests. SetUp opens one TCP connection to the simulator and keeps its
// number in n_ for every PJ call. edit changes the live simulated projector, and state() takes a
// copy of its state to check against.
class Commands : public SimulatorTest {
  protected:
    void SetUp() override {
        SimulatorTest::SetUp();
        n_ = openTcp();
    }
    template <typename F>
    void edit(F&& f) {
        // Runs f on the projector's state inside sim_.with, so the next command the library sends
        // sees the change.
        sim_.with([&](pjsim::Projector& p) { f(p.state()); });
    }
    pjsim::ProjectorState state() { return sim_.state(); }
    // The data bytes of the last command the projector received.
    std::vector<uint8_t> lastData() {
        // Takes the newest recorded frame and drops its first five bytes and its last byte. Call
        // it only after a command has gone out, because it reads frames.back().
        auto frames = sim_.commands();
        auto& f = frames.back();
        return std::vector<uint8_t>(f.begin() + 5, f.end() - 1);
    }
    int n_ = -1;
};

TEST_F(Commands, PowerAndMutes) {
    EXPECT_EQ(PJSetPower(n_, 2), 0);  // anything but 1 switches off
    EXPECT_FALSE(state().power);
    EXPECT_EQ(PJSetPower(n_, 1), 0);
    EXPECT_TRUE(state().power);
    EXPECT_EQ(PJSetPictureMute(n_, 1), 0);
    EXPECT_EQ(PJSetSoundMute(n_, 1), 0);
    EXPECT_EQ(PJSetOsdMute(n_, 1), 0);
    int picture = -1, sound = -1, osd = -1;
    EXPECT_EQ(PJGetStatus(n_, nullptr, nullptr, &picture, &sound, &osd), 0);
    EXPECT_EQ(picture + sound + osd, 3);
    EXPECT_EQ(PJSetPictureMute(n_, 0), 0);
    // A value of 5 leaves sound mute off, as the check below confirms.
    EXPECT_EQ(PJSetSoundMute(n_, 5), 0);
    EXPECT_EQ(PJSetOsdMute(n_, 0), 0);
    EXPECT_FALSE(state().pictureMute || state().soundMute || state().osdMute);
}

TEST_F(Commands, InputSwitchAndItsRefusal) {
    EXPECT_EQ(PJSetInput(n_, 5), 0);
    // The input command's data is the byte 0x01 followed by the input number.
    EXPECT_EQ(lastData(), (std::vector<uint8_t>{0x01, 0x05}));
    EXPECT_EQ(state().input, 5);
    // The wait time read through LqDdcCiGetWaitTime stays at 50 after a good switch, a refused one
    // and a failed one.
    EXPECT_EQ(LqDdcCiGetWaitTime(), 50);
    EXPECT_EQ(PJSetInput(n_, 42), -111);
    EXPECT_EQ(LqDdcCiGetWaitTime(), 50);
    // Replies to 0x0203 are silenced, the ack timeout is 50 ms, and there is one recovery try with
    // no wait. The switch therefore fails quickly with a negative result instead of retrying at
    // length.
    sim_.addFault(fault(Action::Silence, 0x0203));
    PJCommDevSetAckTimeout(50);
    PJSetLanRecoveryParameter(1, 0);
    EXPECT_LT(PJSetInput(n_, 1), 0);
    EXPECT_EQ(LqDdcCiGetWaitTime(), 50);
}

TEST_F(Commands, Gain) {
    // The 16-bit value goes out low byte first after the selector bytes 5, 0, 0. For example,
    // 0x0128 becomes 0x28, 0x01.
    EXPECT_EQ(PJSetGain(n_, 5, 0, 0, 0x0128), 0);
    EXPECT_EQ(lastData(), (std::vector<uint8_t>{5, 0, 0, 0x28, 0x01}));
    EXPECT_EQ(PJSetGain(n_, 5, 0, 0, 40), 0);
    int current = -1, a = -1, b = -1, valid = -1, step = -1, d = -1;
    // The query's third data byte is 1. The simulator answers with current 40 in a range of 0 to
    // 63, marked valid.
    EXPECT_EQ(PJGetGain(n_, 5, 0, &current, &a, &b, &valid), 0);
    EXPECT_EQ(lastData(), (std::vector<uint8_t>{5, 0, 1}));  // form 2: the 3-byte query
    EXPECT_EQ(current, 40);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 63);
    EXPECT_EQ(valid, 1);
    // Only one 0x0305 frame is recorded across both reads. PJGetGain2 adds step 1 and a last
    // output of 20.
    EXPECT_EQ(PJGetGain2(n_, 5, 0, &current, &a, &b, &valid, &step, &d), 0);
    EXPECT_EQ(sim_.countCommands(0x0305), 1);
    EXPECT_EQ(step, 1);
    EXPECT_EQ(d, 20);
    // An error reply without its error bytes is reported as a gain error.
    sim_.addFault(fault(Action::ErrorReply, 0x0310, 1));
    // Stacked on the error reply, the wrong-length rule shortens it, and the set reports -149.
    sim_.addFault(fault(Action::WrongLength, 0x0310, 1));
    EXPECT_EQ(PJSetGain(n_, 5, 0, 0, 1), -149);
}

TEST_F(Commands, GainOfTheOldestFormMarksAnUnknownTargetButStillFillsTheOutputs) {
    // In gainForm 0, PJGetGain returns -149 but still writes valid 1 and current 0, using one
    // 0x0303 frame. PJGetGain2 then reads current 32 and step 1 and returns 0.
    edit([](auto& s) { s.gainForm = 0; });
    int current = -1, a = -1, b = -1, valid = -1, step = -1, d = -7;
    EXPECT_EQ(PJGetGain(n_, 9, 9, &current, &a, &b, &valid), -149);
    EXPECT_EQ(sim_.countCommands(0x0303), 1);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(PJGetGain2(n_, 0, 0, &current, &a, &b, &valid, &step, &d), 0);
    EXPECT_EQ(current, 32);
    EXPECT_EQ(step, 1);
    EXPECT_EQ(d, -7);  // not written for the oldest form
}

// The ordinary connection and the same connection switched to PJ_DEVICE_OTHER must report
// identical fields: power 1, input 3 and sound mute 1 as edited, with the other mutes 0.
TEST_F(Commands, StatusOfOrdinaryAndKind3Connections) {
    edit([](auto& s) {
        s.input = 3;
        s.soundMute = true;
    });
    int power = -1, input = -1, picture = -1, sound = -1, osd = -1;
    EXPECT_EQ(PJGetStatus(n_, &power, &input, &picture, &sound, &osd), 0);
    EXPECT_EQ(std::vector<int>({power, input, picture, sound, osd}),
              std::vector<int>({1, 3, 0, 1, 0}));
    setKind(n_, PJ_DEVICE_OTHER);
    power = input = picture = sound = osd = -1;
    EXPECT_EQ(PJGetStatus(n_, &power, &input, &picture, &sound, &osd), 0);
    EXPECT_EQ(std::vector<int>({power, input, picture, sound, osd}),
              std::vector<int>({1, 3, 0, 1, 0}));
    // The PJ_DEVICE_OTHER read ends with a query whose data is the single byte 0x02. Frames 0x00BF
    // and 0x0085 each appear once across both reads.
    EXPECT_EQ(lastData(), std::vector<uint8_t>{0x02});
    EXPECT_EQ(sim_.countCommands(0x00BF), 1);
    EXPECT_EQ(sim_.countCommands(0x0085), 1);
}

TEST_F(Commands, RunningStatus) {
    int a = -1, b = -1, c = -1, d = -1;
    EXPECT_EQ(PJGetRunningStatus(n_, &a, &b, &c, &d), 0);
    // While powered on, the simulator reports 4, 0, 1, 1. After power off it reports 5, 1, 1, 0.
    EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({4, 0, 1, 1}));
    PJSetPower(n_, 0);
    EXPECT_EQ(PJGetRunningStatus(n_, &a, &b, &c, &d), 0);
    EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({5, 1, 1, 0}));
    setKind(n_, PJ_DEVICE_OTHER);
    // A PJ_DEVICE_OTHER connection accepts a null fourth output and reports 0 in the second field.
    EXPECT_EQ(PJGetRunningStatus(n_, &a, &b, &c, nullptr), 0);
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({5, 0, 1}));
}

// Lamp usage and limit written into the simulator, and the remaining life the hour meter must
// report for them.
struct HourCase {
    uint32_t lamp;
    uint32_t limit;
    int remaining;
};

TEST_F(Commands, HourMeterRemainingLampLife) {
    edit([](auto& s) { s.patches[0x00C0][0] = 1; });  // a projector that reports the life left
    // With a limit of 0, usage 3600000 gives 50 and 7200000 gives 0. Both 8640000 and 4000000000
    // give -10. With a limit set, using half of it gives 50, as in 1000/2000 and
    // 30000000/60000000.
    const HourCase cases[] = {{3600000, 0, 50}, {8640000, 0, -10},        {7200000, 0, 0},
                              {1000, 2000, 50}, {30000000, 60000000, 50}, {4000000000u, 0, -10}};
    for (const HourCase& c : cases) {
        edit([&](auto& s) {
            s.lampUsage = c.lamp;
            s.lampLimit = c.limit;
        });
        int lamp = -1, c1 = -1, c2 = -1, c3 = -1, remaining = -99;
        EXPECT_EQ(PJGetHourMeter(n_, &lamp, &c1, &c2, &c3, &remaining), 0);
        // Usage passes through an int output, so 4000000000 must come back bit for bit once cast
        // back to uint32_t.
        EXPECT_EQ(uint32_t(lamp), c.lamp);
        EXPECT_EQ(remaining, c.remaining) << c.lamp << "/" << c.limit;
        // The three counters read 100, 200 and 300 in every case.
        EXPECT_EQ(std::vector<int>({c1, c2, c3}), std::vector<int>({100, 200, 300}));
    }
}

TEST_F(Commands, HourMeterWithoutLampDetailReadsTheInformationBlock) {
    // In gainForm 0 with no lamp detail, the usage 1234 is read from the information block.
    // Remaining comes back 0, and no 0x038C frame is sent.
    edit([](auto& s) {
        s.gainForm = 0;
        s.lampUsage = 1234;
    });
    int lamp = -1, remaining = -99;
    EXPECT_EQ(PJGetHourMeter(n_, &lamp, nullptr, nullptr, nullptr, &remaining), 0);
    EXPECT_EQ(lamp, 1234);
    EXPECT_EQ(remaining, 0);
    EXPECT_EQ(sim_.countCommands(0x038C), 0);
}

TEST_F(Commands, SourceInformation) {
    char text[PJ_SOURCE_TEXT_SIZE];
    PJSignalRecord rec1{}, rec2{};
    int h = -1, v = -1, signal = -1, sub = -1;
    edit([](auto& s) { s.verticalPolarity = 1; });
    EXPECT_EQ(PJGetSourceInformation(n_, text, &rec1, &rec2, &h, &v, &signal, &sub), 0);
    // Only the first 13 characters, the resolution text, are compared.
    EXPECT_EQ(std::string(text, 13), "1024x768 60Hz");
    // rec1 carries width, height and rate as 1024, 768 and 60. rec2's 32-bit field holds 1344.
    EXPECT_EQ(rec1.value32, 1024u);
    EXPECT_EQ(rec1.value16, 768);
    EXPECT_EQ(rec1.value8, 60);
    EXPECT_EQ(rec2.value32, 1344u);
    // The vertical polarity of 1 set above returns as v = 1, alongside h 0, signal 1 and sub 0.
    EXPECT_EQ(std::vector<int>({h, v, signal, sub}), std::vector<int>({0, 1, 1, 0}));
}

TEST_F(Commands, SourceInformation2PolarityTextAndNames) {
    // In gainForm 1, name1 receives the raw PJSignalRecord bytes instead of text. That is why it
    // is copied out with memcpy before its fields are read.
    edit([](auto& s) {
        s.gainForm = 1;  // no name query
        s.signalType = 4;
        s.horizontalPolarity = 1;
        s.verticalPolarity = 2;
    });
    char text[PJ_SOURCE_TEXT_SIZE], name1[PJ_SOURCE_NAME_SIZE], name2[PJ_SOURCE_NAME_SIZE],
        name3[PJ_SOURCE_NAME_SIZE];
    EXPECT_EQ(PJGetSourceInformation2(n_, 0, text, name1, name2, name3), 0);
    // Signal type 4 with horizontal 1 and vertical 2 renders as minus and blank.
    EXPECT_STREQ(name3, "H:(-) V:( )");
    PJSignalRecord rec{};
    std::memcpy(&rec, name1, sizeof rec);
    EXPECT_EQ(rec.value32, 1024u);
    edit([](auto& s) { s.signalType = 2; });
    EXPECT_EQ(PJGetSourceInformation2(n_, 0, text, name1, name2, name3), 0);
    // Signal type 2 gives --- whatever the polarities are.
    EXPECT_STREQ(name3, "---");

    // In gainForm 2 the source name is queried, and two 0x00D0 frames have been recorded by then.
    // A null name2 is accepted, and name1 and name3 both get the name cut to 15 characters plus
    // the terminator.
    edit([](auto& s) {
        s.gainForm = 2;
        s.sourceName = "A-VERY-LONG-SOURCE-NAME";
    });
    EXPECT_EQ(PJGetSourceInformation2(n_, 0, text, name1, nullptr, name3), 0);
    EXPECT_EQ(sim_.countCommands(0x00D0), 2);
    EXPECT_STREQ(name1, "A-VERY-LONG-SOU");  // cut to the output's room
    EXPECT_STREQ(name3, "A-VERY-LONG-SOU");
}

TEST_F(Commands, PolarityTexts) {
    char out[PJ_SOURCE_NAME_SIZE];
    // Polarity 0 prints +, 1 prints -, and any other value, such as 7, prints a blank. Signal
    // types 1, 4 and 6 get the text, while 0 and 5 get ---.
    const std::tuple<int, int, int, const char*> table[] = {{1, 0, 0, "H:(+) V:(+)"},
                                                            {6, 1, 1, "H:(-) V:(-)"},
                                                            {4, 7, 0, "H:( ) V:(+)"},
                                                            {0, 0, 0, "---"},
                                                            {5, 1, 1, "---"}};
    for (auto [signal, h, v, text] : table) {
        commands::polarityText(signal, h, v, out);
        EXPECT_STREQ(out, text);
    }
}

TEST_F(Commands, ProjectorNameLimits) {
    // A 48-character name is sent as 50 data bytes: a leading 0, the name, and a closing 0. It
    // reads back unchanged.
    std::string name48(48, 'N');
    EXPECT_EQ(PJSetProjectorName(n_, name48.c_str()), 0);
    auto data = lastData();
    ASSERT_EQ(data.size(), 50u);
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(data[49], 0);
    EXPECT_EQ(state().name, name48);
    char out[PJ_PROJECTOR_NAME_SIZE];
    EXPECT_EQ(PJGetProjectorName(n_, out), 0);
    EXPECT_EQ(std::string(out), name48);

    std::string name49(49, 'N');
    // A 49-character name (-10) and a null name (-9) are refused before anything is sent, so the
    // 0x038B count does not move.
    int sent = sim_.countCommands(0x038B);
    EXPECT_EQ(PJSetProjectorName(n_, name49.c_str()), -10);
    EXPECT_EQ(PJSetProjectorName(n_, nullptr), -9);
    EXPECT_EQ(sim_.countCommands(0x038B), sent);
    // A canned reply of 0x00, 0x01 to the name command makes the set return -11.
    edit([](auto& s) { s.replies[0x038B] = {0x00, 0x01}; });
    EXPECT_EQ(PJSetProjectorName(n_, "X"), -11);
}

TEST_F(Commands, UsageAndTheFixedUsagePattern) {
    int lamp = -1, b = -1, c = -1, d = -1, e = -1, f = -1;
    EXPECT_EQ(PJGetUsageInformation(n_, &lamp, &b, &c, &d, &e, &f), 0);
    EXPECT_EQ(std::vector<int>({lamp, b, c, d, e, f}),
              std::vector<int>({3600000, 7200000, 1800, 100, 360000, 300}));
    // Only e is asked for here; the other outputs may be null.
    edit([](auto& s) { s.usageRemaining = 1000; });
    EXPECT_EQ(PJGetUsageInformation(n_, nullptr, nullptr, nullptr, nullptr, &e, nullptr), 0);
    EXPECT_EQ(e, 1000);
    FaultRule refused = fault(Action::ErrorReply, 0x0395, 1);
    refused.e2 = 1;  // -101
    sim_.addFault(refused);
    // The usage query is refused with e2 = 1, yet the call returns 0 and writes -1 into both d and
    // e.
    EXPECT_EQ(PJGetUsageInformation(n_, nullptr, nullptr, nullptr, &d, &e, nullptr), 0);
    EXPECT_EQ(d, -1);
    EXPECT_EQ(e, -1);

    // With the 0x0085 reply patched to 04 00 02, e comes back as 360000 without any new 0x0395
    // frame, the same value the first read gave.
    edit([](auto& s) { s.replies[0x0085] = {0x04, 0x00, 0x02}; });
    int usage = sim_.countCommands(0x0395);
    EXPECT_EQ(PJGetUsageInformation(n_, nullptr, nullptr, nullptr, nullptr, &e, nullptr), 0);
    EXPECT_EQ(e, 360000);
    EXPECT_EQ(sim_.countCommands(0x0395), usage);
    char name[PJ_PROJECTOR_NAME_SIZE];
    EXPECT_EQ(PJGetProjectorName(n_, name), -101);
}

TEST_F(Commands, SettingInformationRecord) {
    PJSettingInformation record;
    // Filling the record with 0xEE shows what the call writes. extra[31] is 0 in the default
    // generation and 31 once the extended block applies.
    std::memset(&record, 0xEE, sizeof record);
    EXPECT_EQ(PJGetPjSettingInformation(n_, &record), 0);
    EXPECT_EQ(std::vector<int>(record.bytes, record.bytes + 6),
              std::vector<int>({1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(record.values[0], 10);
    EXPECT_EQ(record.values[4], 14);
    EXPECT_EQ(record.extra[31], 0);
    // A null record is refused with -9.
    EXPECT_EQ(PJGetPjSettingInformation(n_, nullptr), -9);
    // A projector of the newest generation adds the extended block.
    edit([](auto& s) { s.patches[0x0085][2] = 3; });
    EXPECT_EQ(PJGetPjSettingInformation(n_, &record), 0);
    EXPECT_EQ(record.extra[31], 31);
}

TEST_F(Commands, InputTerminals) {
    unsigned char list[PJ_TERMINAL_LIST_SIZE] = {};
    // Six terminals are listed and the entry after them stays 0. A null list still returns 0.
    EXPECT_EQ(PJGetInputTerminalInformation(n_, list), 6);
    EXPECT_EQ(std::vector<int>(list, list + 7), std::vector<int>({1, 2, 3, 4, 5, 6, 0}));
    EXPECT_EQ(PJGetInputTerminalInformation(n_, nullptr), 0);
    char name[PJ_TERMINAL_NAME_SIZE];
    EXPECT_EQ(PJGetInputTerminalName(n_, 5, 0, name), 0);
    // The name query's data is 0 followed by the terminal number.
    EXPECT_EQ(lastData(), (std::vector<uint8_t>{0, 5}));
    EXPECT_STREQ(name, "HDMI");
    // Terminal 9 fails with -9, and the same -9 is then what PJGetFunctionResult reports for the
    // connection.
    EXPECT_EQ(PJGetInputTerminalName(n_, 9, 0, name), -9);
    EXPECT_EQ(PJGetFunctionResult(n_), -9);
}

TEST_F(Commands, ErrorStatusLampTimesTestPatternAndLogoAuthority) {
    edit([](auto& s) {
        s.errorStatus[11] = 0x5A;
        s.logoPasscode = "1234";
    });
    unsigned char errors[PJ_ERROR_STATUS_SIZE] = {};
    EXPECT_EQ(PJGetErrorStatus(n_, errors), 0);
    // The error-status block is copied byte for byte, so byte 11 carries the 0x5A set above.
    EXPECT_EQ(errors[11], 0x5A);

    int used = -1, limit = -1, extra = -1;
    // Lamp 2 is refused with -9. Lamp 1 gives used 3600000, limit 7200000 and extra 0.
    EXPECT_EQ(PJGetLampTimeInformation(n_, 2, &used, &limit, &extra), -9);
    EXPECT_EQ(PJGetLampTimeInformation(n_, 1, &used, &limit, &extra), 0);
    EXPECT_EQ(std::vector<int>({used, limit, extra}), std::vector<int>({3600000, 7200000, 0}));

    int pattern = 7;
    EXPECT_EQ(PJGetTestPatternInformation(n_, &pattern), 0);
    EXPECT_EQ(pattern, 7);  // left as it was
    edit([](auto& s) { s.patches[0x0085][5] = 1; });
    EXPECT_EQ(PJGetTestPatternInformation(n_, &pattern), 0);
    EXPECT_EQ(pattern, 1);

    EXPECT_EQ(PJGetLogoAuthority(n_, "1234"), 0);
    // The passcode goes out followed by a terminating 0. A wrong passcode gives -9, which is also
    // kept as the function result.
    EXPECT_EQ(lastData(), (std::vector<uint8_t>{'1', '2', '3', '4', 0}));
    EXPECT_EQ(PJGetLogoAuthority(n_, "9999"), -9);
    EXPECT_EQ(PJGetFunctionResult(n_), -9);
}

TEST_F(Commands, ViewerAndImageSensor) {
    // Viewer control takes 2 and refuses 4, and number -1 gives -2. Image sensor control takes 3,
    // which reads back, and refuses 5.
    EXPECT_EQ(PJSetViewerControl(n_, 4), -9);
    EXPECT_EQ(PJSetViewerControl(n_, 2), 0);
    EXPECT_EQ(state().viewerControl, 2);
    EXPECT_EQ(PJSetViewerControl(-1, 2), -2);
    EXPECT_EQ(PJSetImageSensorControl(n_, 5), -9);
    EXPECT_EQ(PJSetImageSensorControl(n_, 3), 0);
    int sensor = -1;
    EXPECT_EQ(PJGetImageSensorInformation(n_, &sensor), 0);
    EXPECT_EQ(sensor, 3);
    EXPECT_EQ(PJGetImageSensorInformation(n_, nullptr), -9);
    int w = -1, h = -1;
    unsigned char picture[PJ_SENSOR_PICTURE_SIZE];
    // The sensor picture is 16 by 12. A null width output gives -9, and a PJ_DEVICE_OTHER
    // connection gets -25.
    EXPECT_EQ(PJGetImageSensorPicture(n_, 1, &w, &h, picture), 0);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(picture[0], 0x23);
    EXPECT_EQ(picture[1], 0x2B);
    EXPECT_EQ(PJGetImageSensorPicture(n_, 1, nullptr, &h, picture), -9);
    setKind(n_, PJ_DEVICE_OTHER);
    EXPECT_EQ(PJGetImageSensorPicture(n_, 1, &w, &h, picture), -25);
}

TEST_F(Commands, AnyCommandCopiesWhatWasReceived) {
    const unsigned char status[] = {0x00, 0xC0, 0x00, 0x00, 0x00, 0xC0};
    unsigned char reply[PJ_REPLY_BUFFER_SIZE];
    std::memset(reply, 0xEE, sizeof reply);
    int length = -1;
    // The raw frame goes out as given. The reply is 6 header bytes plus 128 data bytes, with first
    // byte 0x20 and second byte 0xC0, and length reports exactly that count.
    EXPECT_EQ(PJAnyCommand(n_, status, 6, reply, &length), 0);
    EXPECT_EQ(length, 6 + 128);
    EXPECT_EQ(reply[0], 0x20);
    EXPECT_EQ(reply[1], 0xC0);
    EXPECT_EQ(reply[length], 0xEE);  // nothing written past the reply

    // Error replies are decoded for raw frames too.
    const unsigned char unknown[] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x01};
    // An unanswerable command gives -100 with an 8-byte reply.
    EXPECT_EQ(PJAnyCommand(n_, unknown, 6, reply, &length), -100);
    EXPECT_EQ(length, 8);

    // Without a reply buffer nothing is awaited.
    EXPECT_EQ(PJAnyCommand(n_, status, 6, nullptr, &length), 0);
    EXPECT_EQ(length, 0);

    // PJAnyCommandEx with a 200 ms timeout returns the same 134-byte reply.
    EXPECT_EQ(PJAnyCommandEx(n_, status, 6, reply, &length, 200), 0);
    EXPECT_EQ(length, 6 + 128);
}

TEST_F(Commands, AnyCommandLimits) {
    // Frames of 4102 bytes, of 0 bytes, or null are refused with -9 by both entry points. On a
    // PJ_DEVICE_OTHER connection, even a 126-byte frame gives -25.
    std::vector<unsigned char> frame(4102, 0);
    unsigned char reply[PJ_REPLY_BUFFER_SIZE];
    EXPECT_EQ(PJAnyCommand(n_, frame.data(), 4102, reply, nullptr), -9);
    EXPECT_EQ(PJAnyCommand(n_, frame.data(), 0, reply, nullptr), -9);
    EXPECT_EQ(PJAnyCommand(n_, nullptr, 6, reply, nullptr), -9);
    EXPECT_EQ(PJAnyCommandEx(n_, frame.data(), 4102, reply, nullptr, 10), -9);
    setKind(n_, PJ_DEVICE_OTHER);
    EXPECT_EQ(PJAnyCommand(n_, frame.data(), 126, reply, nullptr), -25);
    EXPECT_EQ(PJAnyCommandEx(n_, frame.data(), 126, reply, nullptr, 10), -25);
}

TEST_F(Commands, QueriesOnEveryConnectionAreRefused) {
    int out = 0;
    char text[64];
    // Number -1 addresses every connection. Queries refuse it with -2, and the refusal is recorded
    // on n_ as well, so n_'s function result also reads -2.
    EXPECT_EQ(PJGetRunningStatus(-1, &out, &out, &out, &out), -2);
    EXPECT_EQ(PJGetHourMeter(-1, &out, &out, &out, &out, &out), -2);
    EXPECT_EQ(PJGetProjectorName(-1, text), -2);
    EXPECT_EQ(PJGetLampTimeInformation(-1, 0, &out, &out, &out), -2);
    EXPECT_EQ(PJGetFunctionResult(n_), -2);
    // Terminal information goes to every connection like a set command.
    unsigned char list[PJ_TERMINAL_LIST_SIZE];
    // The call returns 6, the terminal count, just as it does for a single connection.
    EXPECT_EQ(PJGetInputTerminalInformation(-1, list), 6);
}

}  // namespace
}  // namespace lanterra::pjctl::testing
