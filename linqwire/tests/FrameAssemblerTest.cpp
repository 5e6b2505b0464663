/*
 * Checks the frame helpers and the receive assembler. buildFrame must lay out the header, data and
 * checksum as the wire format says, and checksum must match a plain byte sum. FrameAssembler must
 * pull only whole, valid frames out of a byte stream. Each table case is fed once in one piece and
 * once a byte at a time, with every finished frame taken after each byte, so delivery must not
 * depend on how the bytes arrive. droppedBytes counts what was thrown away, and takeRaw and
 * startsIncompleteFrame cover the raw read path.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linqwire/FrameAssembler.h"

namespace lanterra::transport {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes statusReply() {
    return buildFrame(0x20, 0xC0, Bytes{1, 2, 3});
}
Bytes powerReply() {
    return buildFrame(0x22, 0x00);
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Takes frames until takeFrame returns 0, which happens once no complete frame is buffered; out
// has room for the largest frame.
std::vector<Bytes> drain(FrameAssembler& a) {
    std::vector<Bytes> frames;
    uint8_t out[kMaxFrameSize];
    while (size_t n = a.takeFrame(out)) frames.emplace_back(out, out + n);
    return frames;
}

TEST(Frame, LayoutFollowsTheWireFormat) {
    Bytes data(300, 0x11);
    // 300 data bytes give a 5-byte header, the data and one checksum byte, 306 in all. Byte 3
    // carries 300 >> 8 = 1 in its low nibble and byte 4 carries 300 & 0xFF = 44.
    Bytes f = buildFrame(0x01, 0xA3, data.data(), data.size(), 0x00, 0x0);
    ASSERT_EQ(f.size(), 306u);
    EXPECT_EQ(f[3], 0x01);  // 300 >> 8
    EXPECT_EQ(f[4], 0x2C);  // 300 & 0xFF
    EXPECT_EQ(f.back(), checksum(f.data(), f.size() - 1));
    EXPECT_EQ(declaredDataLength(f.data()), 300u);
}

// The lane-wise sum against the plain one, across the lengths where the
// vector loop hands over to the tail.
TEST(Frame, ChecksumIsTheLowByteOfTheByteSum) {
    auto plain = [](const Bytes& b, size_t n) {
        unsigned sum = 0;
        for (size_t i = 0; i < n; ++i) sum += b[i];
        return uint8_t(sum);
    };
    // All-0xFF input sums to n * 255, whose low byte is (256 - n % 256) % 256; for example, 17
    // bytes give 4335, low byte 239. mixed comes from a fixed-seed linear congruential sequence,
    // so every run checks the same bytes.
    Bytes ones(kMaxFrameSize, 0xFF), mixed(kMaxFrameSize);
    uint32_t x = 7;
    for (auto& b : mixed) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    for (size_t n : {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 1023, 1024, 1025, 4009, 4101}) {
        EXPECT_EQ(checksum(ones.data(), n), plain(ones, n)) << "0xFF x " << n;
        EXPECT_EQ(checksum(mixed.data(), n), plain(mixed, n)) << "mixed x " << n;
        // An unaligned start reads the same words.
        if (n > 0) {
            // The copy starts one byte in, so the plain sum covers exactly the bytes the offset
            // pointer reads.
            const Bytes shifted(mixed.begin() + 1, mixed.end());
            EXPECT_EQ(checksum(mixed.data() + 1, n - 1), plain(shifted, n - 1));
        }
    }
}

// One scenario: the input stream, the frames expected in order, and the count the whole-stream
// feed must report as dropped.
struct Case {
    const char* name;
    Bytes input;
    std::vector<Bytes> frames;
    uint64_t dropped;
};

class AssemblerCases : public ::testing::TestWithParam<Case> {};

TEST_P(AssemblerCases, DeliversTheValidFramesWhateverTheChunking) {
    const Case& c = GetParam();
    // Fed whole, and fed one byte at a time with a take after every byte.
    FrameAssembler whole;
    whole.feed(c.input.data(), c.input.size());
    EXPECT_EQ(drain(whole), c.frames);
    EXPECT_EQ(whole.droppedBytes(), c.dropped);

    // The byte-at-a-time run compares only the frames; its dropped count is not checked.
    FrameAssembler trickle;
    std::vector<Bytes> got;
    uint8_t out[kMaxFrameSize];
    for (uint8_t b : c.input) {
        trickle.feed(&b, 1);
        while (size_t n = trickle.takeFrame(out)) got.emplace_back(out, out + n);
    }
    EXPECT_EQ(got, c.frames);
}

// XOR with a non-zero value always changes the checksum byte, so the frame fails its check.
Bytes corrupt(Bytes f) {
    f.back() ^= 0x5A;
    return f;
}

// noise_before drops its three leading bytes. bad_checksum_skipped drops the whole corrupted
// frame. stray_long_header drops five bytes whose length field reads 0x0F << 8 | 0xFF = 4095.
// incomplete_tail_waits keeps its three bytes buffered, so nothing there counts as dropped.
INSTANTIATE_TEST_SUITE_P(
    Frames, AssemblerCases,
    ::testing::Values(
        Case{"single", statusReply(), {statusReply()}, 0},
        Case{"two_back_to_back",
             concat({statusReply(), powerReply()}),
             {statusReply(), powerReply()},
             0},
        Case{"noise_before", concat({Bytes{0x00, 0x05, 0x41}, statusReply()}), {statusReply()}, 3},
        Case{"bad_checksum_skipped",
             concat({corrupt(statusReply()), powerReply()}),
             {powerReply()},
             statusReply().size()},
        // A stray start byte that declares 4095 bytes must not hold back the
        // good frame behind it.
        Case{"stray_long_header",
             concat({Bytes{0x20, 0x00, 0x00, 0x0F, 0xFF}, powerReply()}),
             {powerReply()},
             5},
        Case{"incomplete_tail_waits",
             concat({powerReply(), Bytes{0x20, 0xC0, 0x00}}),
             {powerReply()},
             0}),
    [](const auto& info) { return std::string(info.param.name); });

// kMaxFrameData data bytes make a frame of exactly kMaxFrameSize, the full size of the take
// buffer.
TEST(Assembler, LargestFrameFitsTheBuffer) {
    Bytes data(kMaxFrameData, 0xEE);
    Bytes f = buildFrame(0x21, 0xA3, data.data(), data.size());
    ASSERT_EQ(f.size(), kMaxFrameSize);
    FrameAssembler a;
    a.feed(f.data(), f.size());
    auto frames = drain(a);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], f);
}

// A default assembler does not deliver the frame built with 0x00 as its first byte, while one
// built for Commands does.
TEST(Assembler, CommandsAndRepliesHaveDifferentStartBytes) {
    Bytes command = buildFrame(0x00, 0xC0);
    FrameAssembler replies;
    replies.feed(command.data(), command.size());
    EXPECT_TRUE(drain(replies).empty());
    FrameAssembler commands(FrameAssembler::Direction::Commands);
    commands.feed(command.data(), command.size());
    EXPECT_EQ(drain(commands), std::vector<Bytes>{command});
}

// takeRaw hands over one frame when the buffer starts with a complete one, so two back-to-back
// frames need two takes. Bytes that start no frame come out together.
TEST(Assembler, RawTakesOneFrameOrEverythingBuffered) {
    FrameAssembler a;
    Bytes two = concat({statusReply(), powerReply()});
    a.feed(two.data(), two.size());
    uint8_t out[kMaxFrameSize];
    EXPECT_EQ(a.takeRaw(out, sizeof out), statusReply().size());
    EXPECT_EQ(a.takeRaw(out, sizeof out), powerReply().size());

    Bytes odd{0x41, 0x42, 0x43};
    a.feed(odd.data(), odd.size());
    EXPECT_FALSE(a.startsIncompleteFrame());
    EXPECT_EQ(a.takeRaw(out, sizeof out), 3u);

    // Four bytes are shorter than the five-byte header, yet they begin a frame, so
    // startsIncompleteFrame reports them.
    Bytes head{0x20, 0xC0, 0x00, 0x00};
    a.feed(head.data(), head.size());
    EXPECT_TRUE(a.startsIncompleteFrame());
}

}  // namespace
}  // namespace lanterra::transport
