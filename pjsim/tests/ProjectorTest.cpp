// The simulated projector's answers, without any link.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "linqwire/FrameAssembler.h"
#include "pjsim/Projector.h"

namespace lanterra::pjsim {
namespace {

using Bytes = std::vector<uint8_t>;
using transport::buildFrame;

// Drops the five bytes before the data and the final checksum byte, leaving only the data of a
// frame.
Bytes dataOf(const Bytes& frame) {
    return Bytes(frame.begin() + 5, frame.end() - 1);
}

class ProjectorTest : public ::testing::Test {
  protected:
    // The single reply to a command.
    Bytes ask(uint8_t b0, uint8_t b1, const Bytes& data = {}) {
        // Runs the whole command, storing included, unlike respond() in the settle test.
        Response r = projector.handle(buildFrame(b0, b1, data));
        EXPECT_EQ(r.frames.size(), 1u);
        // An empty result means the frame-count check above has already failed.
        return r.frames.empty() ? Bytes{} : r.frames.back();
    }
    Projector projector;
};

// The first byte of a reply is the command's first byte with bit 0x20 set, for example 0x02 gives
// 0x22. The second byte is copied unchanged. The last byte equals transport::checksum over all
// bytes before it.
TEST_F(ProjectorTest, RepliesCarryTheCommandCodeWithBit5AndAValidChecksum) {
    struct Row {
        uint8_t b0, b1;
        Bytes data;
    };
    const Row rows[] = {{0x02, 0x00, {}},        {0x02, 0x03, {1, 2}},
                        {0x02, 0x10, {}},        {0x03, 0x10, {0, 0, 0, 5, 0}},
                        {0x00, 0xC0, {}},        {0x03, 0x03, {0, 0}},
                        {0x03, 0x04, {0, 0, 1}}, {0x03, 0x8A, {}},
                        {0x03, 0x8C, {0}},       {0x00, 0x92, {0xFF}},
                        {0x00, 0x88, {}},        {0x00, 0x81, {}},
                        {0x01, 0xA0, {0}},       {0x01, 0xA1, {}},
                        {0x00, 0x85, {0}},       {0x03, 0x95, {}},
                        {0x00, 0xC1, {}},        {0x00, 0xC2, {0, 1}},
                        {0x03, 0x05, {0, 0, 1}}, {0x00, 0xD0, {0xFF, 3, 1}},
                        {0x01, 0x88, {0}},       {0x01, 0x90, {1}},
                        {0x03, 0x28, {0, 2}},    {0x03, 0x29, {0}},
                        {0x03, 0x2B, {0, 0}},    {0x03, 0x96, {0, 0}},
                        {0x00, 0xBF, {2}}};
    for (const auto& row : rows) {
        Bytes reply = ask(row.b0, row.b1, row.data);
        ASSERT_GE(reply.size(), 6u);
        EXPECT_EQ(reply[0], row.b0 | 0x20) << std::hex << int(row.b1);
        EXPECT_EQ(reply[1], row.b1);
        EXPECT_EQ(reply.back(), transport::checksum(reply.data(), reply.size() - 1));
    }
}

TEST_F(ProjectorTest, StateFollowsSetCommandsAndShowsInStatus) {
    ask(0x02, 0x01);  // power off
    ask(0x02, 0x10);  // picture mute on
    // Selects terminal 5; the later request for terminal 0x77 must leave it at 5.
    ask(0x02, 0x03, {0x01, 0x05});
    Bytes status = dataOf(ask(0x00, 0xC0));
    EXPECT_EQ(status[3], 0);
    EXPECT_EQ(status[6], 5);
    EXPECT_EQ(status[28], 1);
    // Power off on a projector that was on starts lamp cooling rather than going straight to
    // standby.
    EXPECT_TRUE(projector.state().lampCooling);
    EXPECT_EQ(dataOf(ask(0x00, 0x81))[0] & 0x20, 0x20) << "cooling bit";

    // A terminal that does not exist is answered with 0xFF in the first data byte and changes
    // nothing.
    EXPECT_EQ(dataOf(ask(0x02, 0x03, {0x01, 0x77}))[0], 0xFF) << "no such terminal";
    EXPECT_EQ(projector.state().input, 5);
}

TEST_F(ProjectorTest, GainSetAndQueried) {
    // Sets a gain to 40; the query returns the value little-endian in data bytes 7 and 8.
    ask(0x03, 0x10, {0, 0, 0, 40, 0});
    Bytes g = dataOf(ask(0x03, 0x05, {0, 0, 1}));
    EXPECT_EQ(g[0], 2);
    EXPECT_EQ(g[7] | (g[8] << 8), 40);
    // The selector bytes 9,9 are answered with 0xFF.
    EXPECT_EQ(dataOf(ask(0x03, 0x03, {9, 9}))[0], 0xFF);
}

TEST_F(ProjectorTest, FaultRules) {
    // The fields run action, command, count, delayMs, e1, e2. With count 1 the rule fires once:
    // 0x00|0x20|0x80 = 0xA0, and the data is e1,e2.
    projector.addFault({FaultRule::Action::ErrorReply, 0x00C0, 1, 0, 2, 18});
    Bytes e = ask(0x00, 0xC0);
    EXPECT_EQ(e[0], 0xA0);
    EXPECT_EQ(dataOf(e), (Bytes{2, 18}));
    EXPECT_EQ(ask(0x00, 0xC0)[0], 0x20) << "the rule fired once";

    projector.addFault({FaultRule::Action::OtherReplyFirst, 0x0200, 1});
    // Here one command yields two frames, an extra reply with code 0x81 first and then the real
    // 0x00 one, so ask() cannot be used.
    Response r = projector.handle(buildFrame(0x02, 0x00));
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(r.frames[0][1], 0x81);
    EXPECT_EQ(r.frames[1][1], 0x00);

    projector.addFault({FaultRule::Action::ErrorReply, 0x0201, 1, 0, 1, 2});
    projector.addFault({FaultRule::Action::WrongLength, 0x0201, 1});
    // Both rules on 0x0201 fire on the same command; the reply carries 3 data bytes.
    EXPECT_EQ(dataOf(ask(0x02, 0x01)).size(), 3u);

    // Command -1 matches any command.
    projector.addFault({FaultRule::Action::Silence, -1, 1});
    EXPECT_TRUE(projector.handle(buildFrame(0x00, 0x88)).frames.empty());
    projector.addFault({FaultRule::Action::Delay, -1, 1, 300});
    // A delay does not sleep inside handle(); it is returned in Response.delayMs.
    EXPECT_EQ(projector.handle(buildFrame(0x00, 0x88)).delayMs, 300);

    // 0xA7 is 0x07 with both the reply bit 0x20 and the error bit 0x80 set.
    EXPECT_EQ(ask(0x07, 0x77)[0], 0xA7) << "unknown commands get an error reply";
}

// The viewer header and block layouts the sender lays.
Bytes header(uint32_t size, uint16_t w, uint16_t h, uint16_t blockSize, const std::string& name,
             uint8_t kind = 0) {
    // The fixed part is 33 bytes. Byte 0 is the kind (0 starts a file, 1 ends it), bytes 1–4 the
    // size little-endian, 13–16 width and height, 17–18 the block size, and 32 the name's length.
    // The name follows with a trailing zero.
    Bytes d(33, 0);
    d[0] = kind;
    for (int i = 0; i < 4; ++i) d[1 + size_t(i)] = uint8_t(size >> (8 * i));
    d[5] = 124;  // 2024
    d[7] = 5;
    d[13] = uint8_t(w);
    d[14] = uint8_t(w >> 8);
    d[15] = uint8_t(h);
    d[16] = uint8_t(h >> 8);
    d[17] = uint8_t(blockSize);
    d[18] = uint8_t(blockSize >> 8);
    d[32] = uint8_t(name.size());
    d.resize(33 + name.size() + 1, 0);
    std::copy(name.begin(), name.end(), d.begin() + 33);
    return d;
}
// Block number and byte count, two bytes each little-endian, then the bytes, padded with zeros to
// blockSize, so a short block still has full length.
Bytes block(uint16_t number, const Bytes& bytes, uint16_t blockSize) {
    Bytes d{uint8_t(number), uint8_t(number >> 8), uint8_t(bytes.size()),
            uint8_t(bytes.size() >> 8)};
    d.resize(4 + std::max<size_t>(blockSize, bytes.size()), 0);
    std::copy(bytes.begin(), bytes.end(), d.begin() + 4);
    return d;
}

TEST_F(ProjectorTest, ViewerTransferKeepsTheFile) {
    Bytes file(250);
    for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i * 3);
    Bytes start = dataOf(ask(0x01, 0xA2, header(250, 800, 600, 100, "C:\\S\\A.JPG")));
    EXPECT_EQ(start[0], 0);
    // 250 bytes in blocks of 100 make 3 blocks (100, 100, 50), reported in start bytes 14–15.
    EXPECT_EQ(start[14] | (start[15] << 8), 3);
    for (uint16_t b = 0; b < 3; ++b) {
        Bytes chunk(file.begin() + b * 100, file.begin() + std::min<size_t>(250, b * 100 + 100));
        Bytes sent = block(b, chunk, 100);
        // Each block is acknowledged by echoing its first four bytes: number and count.
        EXPECT_EQ(dataOf(ask(0x01, 0xA3, sent)), Bytes(sent.begin(), sent.begin() + 4));
    }
    // An end header of kind 1 with block size 0 is answered with 1 and completes the file.
    EXPECT_EQ(dataOf(ask(0x01, 0xA2, header(250, 800, 600, 0, "C:\\S\\A.JPG", 1)))[0], 1);
    ASSERT_EQ(projector.viewerFiles().size(), 1u);
    EXPECT_EQ(projector.viewerFiles()[0].bytes, file);
    EXPECT_TRUE(projector.viewerFiles()[0].shown);
    // A block resent after the last one changes nothing in the file kept.
    ask(0x01, 0xA3, block(1, Bytes(100, 0xEE), 100));
    EXPECT_EQ(projector.viewerFiles()[0].bytes, file);
    // Letting the received files go leaves what the cache holds.
    projector.forgetViewerFiles();
    EXPECT_TRUE(projector.viewerFiles().empty());

    // The same file again: the projector already holds it.
    EXPECT_EQ(dataOf(ask(0x01, 0xA2, header(250, 800, 600, 100, "C:\\S\\A.JPG")))[0], 1);
    // Until the cache is cleared.
    ask(0x01, 0xA0, {2});
    EXPECT_EQ(dataOf(ask(0x01, 0xA2, header(250, 800, 600, 100, "C:\\S\\A.JPG")))[0], 0);
}

// Memory let go is used again for the next file (finished, or aborted part
// way); nothing of the earlier file may show through a block sent short.
TEST_F(ProjectorTest, NextFileHoldsNothingOfAFileLetGo) {
    // Sends the blocks of a file; at block abortAfter it sends number 0xFFFF with count 0 and
    // stops. With SIZE_MAX the index is never reached, so the file goes through whole.
    auto send = [&](const std::string& name, uint8_t fill, uint16_t blocks, size_t abortAfter) {
        ask(0x01, 0xA2, header(uint32_t(blocks) * 100, 800, 600, 100, name));
        for (uint16_t b = 0; b < blocks; ++b) {
            if (b == abortAfter) {
                ask(0x01, 0xA3, {0xFF, 0xFF, 0, 0});
                return;
            }
            ask(0x01, 0xA3, block(b, Bytes(100, fill), 100));
        }
    };
    send("C:\\OLD1.JPG", 0xEE, 3, SIZE_MAX);
    projector.forgetViewerFiles();
    // Aborted after one block, the transfer leaves no file, as the check below requires.
    send("C:\\OLD2.JPG", 0xDD, 3, 1);
    ASSERT_TRUE(projector.viewerFiles().empty());

    // Three blocks, the middle one carrying 60 of its 100 bytes.
    ask(0x01, 0xA2, header(300, 800, 600, 100, "C:\\NEW.JPG"));
    ask(0x01, 0xA3, block(0, Bytes(100, 1), 100));
    ask(0x01, 0xA3, block(1, Bytes(60, 2), 100));
    ask(0x01, 0xA3, block(2, Bytes(100, 3), 100));
    // Bytes 160–199 must stay zero, neither 0xEE nor 0xDD from the earlier files.
    Bytes expected(300, 0);
    std::fill_n(expected.begin(), 100, 1);
    std::fill_n(expected.begin() + 100, 60, 2);
    std::fill_n(expected.begin() + 200, 100, 3);
    ASSERT_EQ(projector.viewerFiles().size(), 1u);
    EXPECT_EQ(projector.viewerFiles()[0].bytes, expected);
}

// The simulator answers a block before putting it away (respond), and stores
// it after the answer has left (settle) or, at the latest, before the next
// command is looked at.
TEST_F(ProjectorTest, BlockAnsweredFirstIsStoredBeforeTheNextCommand) {
    // respond() answers without storing the block; settle() stores it later.
    auto respond = [&](uint8_t b1, const Bytes& data) {
        Response r = projector.respond(buildFrame(0x01, b1, data));
        return r.frames.empty() ? Bytes{} : dataOf(r.frames.back());
    };
    respond(0xA2, header(200, 800, 600, 100, "C:\\LATE.JPG"));
    respond(0xA3, block(0, Bytes(100, 7), 100));
    // The second block's answer echoes {1, 0, 100, 0}, yet the file is not yet kept.
    EXPECT_EQ(respond(0xA3, block(1, Bytes(100, 8), 100)), (Bytes{1, 0, 100, 0}));
    EXPECT_TRUE(projector.viewerFiles().empty()) << "the last block waits for settle()";
    // Only the 0xA3 commands are counted: two blocks, whether stored yet or not.
    EXPECT_EQ(projector.countCommands(0x01A3), 2);
    projector.settle();
    ASSERT_EQ(projector.viewerFiles().size(), 1u);
    Bytes expected(200, 7);
    std::fill(expected.begin() + 100, expected.end(), 8);
    EXPECT_EQ(projector.viewerFiles()[0].bytes, expected);

    // Without settle(): the end header still finds the file whole.
    respond(0xA2, header(100, 800, 600, 100, "C:\\NEXT.JPG"));
    respond(0xA3, block(0, Bytes(100, 9), 100));
    // Without settle(), the pending block is stored before the end header is handled, so the file
    // is whole.
    EXPECT_EQ(respond(0xA2, header(100, 800, 600, 0, "C:\\NEXT.JPG", 1))[0], 1);
    ASSERT_EQ(projector.viewerFiles().size(), 2u);
    EXPECT_EQ(projector.viewerFiles()[1].bytes, Bytes(100, 9));
}

TEST_F(ProjectorTest, ViewerRefusesAnImageLargerThanTheScreen) {
    // 1600x1200 exceeds the default screen, so the start is refused with 0xA1 and error 05 01.
    Bytes e = ask(0x01, 0xA2, header(1000, 1600, 1200, 100, "C:\\B.JPG"));
    EXPECT_EQ(e[0], 0xA1);
    EXPECT_EQ(dataOf(e), (Bytes{5, 1}));
    projector.state().viewerSupported = false;
    // With viewer support off, the 0xA0 query answers 0 in its first data byte.
    EXPECT_EQ(dataOf(ask(0x01, 0xA0, {0}))[0], 0);
}

TEST_F(ProjectorTest, LogoUploadChecksAndKeepsTheBytes) {
    Bytes logo(1500);
    for (size_t i = 0; i < logo.size(); ++i) logo[i] = uint8_t(i);
    // 0xDC,0x05 is 1500 little-endian; the start answers 1 to accept it.
    EXPECT_EQ(dataOf(ask(0x01, 0x80, {0xDC, 0x05, 0, 0, 2, 0}))[0], 1);
    // The first byte, 3, is the format the finished logo reports.
    ask(0x01, 0x81, {3, 0xDC, 0x05, 0, 0});
    uint16_t sum = 0;
    for (uint16_t b = 0; b < 2; ++b) {
        // 1500 bytes go as a block of 1024 and a block of 476; the sum wraps at 16 bits like the
        // one in the 0x84 reply.
        size_t n = std::min<size_t>(1024, logo.size() - b * 1024);
        Bytes chunk(logo.begin() + b * 1024, logo.begin() + b * 1024 + std::ptrdiff_t(n));
        for (uint8_t v : chunk) sum = uint16_t(sum + v);
        EXPECT_LE(dataOf(ask(0x01, 0x82, block(b, chunk, 1024)))[4], 1);
        EXPECT_EQ(dataOf(ask(0x01, 0x85))[0], 0);
    }
    Bytes s = dataOf(ask(0x01, 0x84));
    EXPECT_EQ(s[0] | (s[1] << 8), sum);
    ask(0x01, 0x86);
    ASSERT_TRUE(projector.logo());
    EXPECT_EQ(projector.logo()->bytes, logo);
    EXPECT_EQ(projector.logo()->format, 3);

    // 0,0,0,1 is 0x01000000, 16 MiB, refused with 0.
    EXPECT_EQ(dataOf(ask(0x01, 0x80, {0, 0, 0, 1, 0, 1}))[0], 0) << "16 MiB is too large";
}

// A command answered with an injected error has not been carried out: a logo
// block refused and sent again is kept once, a refused power-on leaves the
// projector in standby.
TEST_F(ProjectorTest, CommandRefusedWithAnInjectedErrorChangesNothing) {
    Bytes logo(300, 7);
    // 0x2C,0x01 is 300 little-endian, the logo's size.
    ask(0x01, 0x80, {0x2C, 0x01, 0, 0, 2, 0});
    ask(0x01, 0x81, {3, 0x2C, 0x01, 0, 0});
    projector.addFault({FaultRule::Action::ErrorReply, commandCode(0x01, 0x82), 1, 0, 2, 0});
    EXPECT_EQ(ask(0x01, 0x82, block(0, logo, 1024))[0], 0xA1);
    // The same block sent again after the refused one is accepted, and the logo holds it only
    // once.
    EXPECT_EQ(ask(0x01, 0x82, block(0, logo, 1024))[0], 0x21);
    ask(0x01, 0x86);
    ASSERT_TRUE(projector.logo());
    EXPECT_EQ(projector.logo()->bytes, logo);

    projector.state().power = false;
    // The refused power-on leaves power off; the plain one after it turns power on.
    projector.addFault({FaultRule::Action::ErrorReply, commandCode(0x02, 0x00), 1, 0, 1, 2});
    EXPECT_EQ(ask(0x02, 0x00)[0], 0xA2);
    EXPECT_FALSE(projector.state().power);
    ask(0x02, 0x00);
    EXPECT_TRUE(projector.state().power);
}

}  // namespace
}  // namespace lanterra::pjsim

namespace lanterra::pjsim {
namespace {

class LampTest : public ProjectorTest {
  protected:
    // Byte 68 of the status data holds the lamp state.
    uint8_t lamp() { return dataOf(ask(0x00, 0xC0))[68]; }  // 0 standby, 3 warming, 4 on, 5 cooling
};

// Timings of 150 ms checked after 200 ms sleeps leave 50 ms of slack for each change.
TEST_F(LampTest, WarmsUpAndCoolsDownInTheirSetTimes) {
    projector.state().warmUpMs = 150;
    projector.state().coolDownMs = 150;
    projector.state().power = false;
    ask(0x02, 0x00);
    EXPECT_EQ(lamp(), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(lamp(), 4);
    ask(0x02, 0x01);
    EXPECT_EQ(lamp(), 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(lamp(), 0);
    EXPECT_FALSE(projector.state().lampCooling);

    // Without a cool-down time the lamp cools until a test ends it.
    projector.state().coolDownMs = 0;
    ask(0x02, 0x00);
    ask(0x02, 0x01);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(lamp(), 5);
}

TEST_F(LampTest, RefusesInStandbyWhatAProjectorRefuses) {
    // The projector starts on, so power off is sent first, putting it in cooling, which is treated
    // as standby here.
    projector.state().refuseInStandby = true;
    ask(0x02, 0x01);  // off: cooling counts as standby
    const struct {
        uint8_t b0, b1;
        Bytes data;
        bool refused;
    } cases[] = {
        {0x02, 0x03, {1, 2}, true}, {0x02, 0x10, {}, true},
        {0x01, 0xA3, {0}, true},    {0x03, 0x10, {0, 0, 0, 5, 0}, true},
        {0x00, 0xC0, {}, false},    {0x03, 0x8A, {}, false},
        {0x01, 0xA1, {}, false},    {0x00, 0x88, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.b0) + " " + std::to_string(c.b1));
        const Bytes reply = ask(c.b0, c.b1, c.data);
        ASSERT_GE(reply.size(), 2u);
        // Refusal shows as the error bit 0x80 in the first byte, always with data 02 0D; queries
        // pass through.
        EXPECT_EQ((reply[0] & 0x80) != 0, c.refused);
        if (c.refused) {
            EXPECT_EQ(dataOf(reply), (Bytes{0x02, 0x0D}));
        }
    }
    // The refused input and mute commands changed nothing: input stays at 1 and picture mute stays
    // off.
    EXPECT_EQ(projector.state().input, 1);
    EXPECT_FALSE(projector.state().pictureMute);
    // Power on is accepted during cooling, and after it the projector takes a mute command again.
    ask(0x02, 0x00);  // on again: taken
    ask(0x02, 0x10);
    EXPECT_TRUE(projector.state().pictureMute);
}

}  // namespace
}  // namespace lanterra::pjsim
