/*
 * Checks frame encoding and reply decoding. The tests cover buildFrame's byte layout and its
 * limits, the reply bytes each command table row expects, the mapping of error replies to negative
 * codes, and ReplyView reads that stay inside the received data. The sum helper is passed to
 * buildFrame as the checksum. The reply helper builds replies in the same layout: two code bytes,
 * a zero byte, the length in bytes 3 and 4, the data and a final checksum.
 */
#include <gtest/gtest.h>

#include <vector>

#include "quorvex/CommandTable.h"
#include "quorvex/Frame.h"

namespace lanterra::pjctl {
namespace {

// The low byte of the plain byte sum. For the input frame below, 02 + 03 + 00 + 00 + 02 + 01 + 06
// = 0x0E.
int sum(const unsigned char* bytes, int length) {
    int s = 0;
    for (int i = 0; i < length; ++i) s += bytes[i];
    return s & 0xFF;
}

// The frame has data.size() + 6 bytes. Byte 2 stays zero, and the checksum covers everything
// before the last byte.
std::vector<uint8_t> reply(uint8_t b0, uint8_t b1, std::vector<uint8_t> data) {
    std::vector<uint8_t> f(data.size() + 6, 0);
    f[0] = b0;
    f[1] = b1;
    f[3] = uint8_t(data.size() >> 8);
    f[4] = uint8_t(data.size() & 0xFF);
    for (size_t i = 0; i < data.size(); ++i) f[5 + i] = data[i];
    f.back() = uint8_t(sum(f.data(), int(f.size()) - 1));
    return f;
}

TEST(BuildFrame, LaysCodeHeaderLengthDataAndChecksum) {
    uint8_t out[kMaxFrame];
    const uint8_t data[] = {0x01, 0x06};
    // kInput has the code bytes 02 03, and with 2 data bytes the frame is 8 bytes long.
    int n = buildFrame(kInput, data, 2, out, sum);
    ASSERT_EQ(n, 8);
    EXPECT_EQ(std::vector<uint8_t>(out, out + n),
              (std::vector<uint8_t>{0x02, 0x03, 0x00, 0x00, 0x02, 0x01, 0x06, 0x0E}));
}

TEST(BuildFrame, LongDataPutsHighLengthBitsInByteThree) {
    std::vector<uint8_t> data(kMaxData, 0x01);
    std::vector<uint8_t> out(kMaxFrame);
    // Full-size data must fill exactly kMaxFrame. Byte three carries the length's high bits and
    // byte four its low byte.
    ASSERT_EQ(buildFrame(kViewerBlock, data.data(), kMaxData, out.data(), sum), kMaxFrame);
    EXPECT_EQ(out[3], 0x0F);
    EXPECT_EQ(out[4], 0xFF);
    EXPECT_EQ(out[kMaxFrame - 1], sum(out.data(), kMaxFrame - 1));
}

TEST(BuildFrame, RefusesRowsAndLengthsOutsideTheTable) {
    uint8_t out[kMaxFrame];
    // Rows -1 and kCommandRows, one past the last row, are refused, and so is one byte over
    // kMaxData.
    EXPECT_EQ(buildFrame(-1, nullptr, 0, out, sum), -1);
    EXPECT_EQ(buildFrame(kCommandRows, nullptr, 0, out, sum), -1);
    std::vector<uint8_t> data(kMaxData + 1);
    EXPECT_EQ(buildFrame(kBasicStatus, data.data(), kMaxData + 1, out, sum), -1);
}

TEST(CommandTable, EveryReplyRepeatsByteOneWithBitFiveInByteZero) {
    for (const CommandEntry& e : kCommandTable) {
        // Each reply's first byte is the command's first byte with 0x20 set. For example, 02 00 is
        // answered by 22 00.
        EXPECT_EQ(e.reply0, e.command0 | 0x20);
        EXPECT_EQ(e.reply1, e.command1);
        EXPECT_EQ(e.header, 0);
        EXPECT_EQ(e.headerNibble, 0);
    }
    EXPECT_EQ(kCommandTable[kBasicStatus].command1, 0xC0);
    EXPECT_EQ(kCommandTable[kStatusSelector].command1, 0xBF);
    EXPECT_EQ(kCommandTable[kSetName].command0, 0x03);
    EXPECT_EQ(kCommandTable[kSetName].command1, 0x8B);
}

struct ErrorCase {
    uint8_t e1, e2;
    int code;
};

class ErrorReplies : public testing::TestWithParam<ErrorCase> {};

std::string errorCaseName(const testing::TestParamInfo<ErrorCase>& info) {
    return "Error" + std::to_string(info.param.e1) + "_" + std::to_string(info.param.e2);
}

// 0xA0 is the status reply byte 0x20 with 0x80 also set, which marks an error reply. The two data
// bytes carry the error pair.
TEST_P(ErrorReplies, DecodeToTheirBand) {
    const ErrorCase& c = GetParam();
    auto r = reply(0xA0, 0xC0, {c.e1, c.e2});
    EXPECT_EQ(
        checkReply(kBasicStatus, expectedReply(kBasicStatus, nullptr), r.data(), int(r.size())),
        c.code)
        << int(c.e1) << "/" << int(c.e2);
}

// The same bands as in the exchange tests. Most bands go down from -100 in steps of ten, with the
// second byte capped at 9, so 0/255 gives -109. Band 2 runs to -139, band 6 is always -179, band 7
// gives -189 here, and a first byte of 8 or more gives -190.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorReplies,
    testing::Values(ErrorCase{0, 0, -100}, ErrorCase{0, 8, -108}, ErrorCase{0, 9, -109},
                    ErrorCase{0, 255, -109}, ErrorCase{1, 0, -110}, ErrorCase{1, 8, -118},
                    ErrorCase{1, 9, -119}, ErrorCase{2, 0, -120}, ErrorCase{2, 18, -138},
                    ErrorCase{2, 19, -139}, ErrorCase{3, 0, -140}, ErrorCase{3, 8, -148},
                    ErrorCase{3, 9, -149}, ErrorCase{4, 0, -150}, ErrorCase{4, 9, -159},
                    ErrorCase{5, 1, -161}, ErrorCase{5, 9, -169}, ErrorCase{6, 0, -179},
                    ErrorCase{6, 200, -179}, ErrorCase{7, 3, -189}, ErrorCase{8, 0, -190},
                    ErrorCase{255, 255, -190}),
    errorCaseName);

TEST(CheckReply, MatchingReplyIsSuccess) {
    auto r = reply(0x22, 0x00, {});
    EXPECT_EQ(checkReply(kPowerOn, expectedReply(kPowerOn, nullptr), r.data(), int(r.size())), 0);
}

TEST(CheckReply, ErrorReplyWithOtherThanTwoDataBytesIs190) {
    // Error replies with 0, 1 or 3 data bytes instead of two all read as -190.
    for (std::vector<uint8_t> data : {std::vector<uint8_t>{}, {0x00}, {0x00, 0x01, 0x02}}) {
        auto r = reply(0xA2, 0x00, data);
        EXPECT_EQ(checkReply(kPowerOn, expectedReply(kPowerOn, nullptr), r.data(), int(r.size())),
                  -190);
    }
}

TEST(CheckReply, ReplyToAnotherCommandIsNotOurs) {
    // A 20 81 reply answers some other command, so it reads as 1 (not ours) for the status row. A
    // frame only one byte long also reads as 1.
    auto r = reply(0x20, 0x81, std::vector<uint8_t>(16));
    EXPECT_EQ(
        checkReply(kBasicStatus, expectedReply(kBasicStatus, nullptr), r.data(), int(r.size())), 1);
    EXPECT_EQ(checkReply(kBasicStatus, expectedReply(kBasicStatus, nullptr), r.data(), 1), 1);
}

TEST(CheckReply, InputSwitchRefusedByDataFF) {
    ExpectedReply e = expectedReply(kInput, nullptr);
    auto refused = reply(0x22, 0x03, {0xFF});
    auto taken = reply(0x22, 0x03, {0x00});
    // Data FF is a refusal only for kInput. The same byte after the power-on command counts as
    // success.
    EXPECT_EQ(checkReply(kInput, e, refused.data(), int(refused.size())), kInputRefused);
    EXPECT_EQ(checkReply(kInput, e, taken.data(), int(taken.size())), 0);
    // Only the input switch reads FF as a refusal.
    auto other = reply(0x22, 0x00, {0xFF});
    EXPECT_EQ(
        checkReply(kPowerOn, expectedReply(kPowerOn, nullptr), other.data(), int(other.size())), 0);
}

TEST(CheckReply, RawFrameExpectsItsOwnCodeWithBitFive) {
    const uint8_t frame[] = {0x00, 0xBF, 0x00, 0x00, 0x01, 0x02, 0xC2};
    // The expected reply bytes are the raw frame's first byte with 0x20 set and its second byte
    // unchanged.
    ExpectedReply e = expectedReply(kRawFrame, frame);
    EXPECT_EQ(e.byte0, 0x20);
    EXPECT_EQ(e.byte1, 0xBF);
    auto error = reply(0xA0, 0xBF, {0x02, 0x03});
    // Error pair 2/3 gives -120 - 3 = -123.
    EXPECT_EQ(checkReply(kRawFrame, e, error.data(), int(error.size())), -123);
}

TEST(ReplyView, OffsetsBeyondTheReceivedDataReadZero) {
    auto r = reply(0x20, 0xC0, {1, 2, 3, 4});
    ReplyView view(r.data(), int(r.size()));
    EXPECT_EQ(view.dataLength(), 4);
    EXPECT_EQ(view.data(3), 4);
    EXPECT_EQ(view.data(4), 0);  // the checksum is not data
    EXPECT_EQ(view.le32(0), 0x04030201u);
    // le32 is little-endian. At offset 2 only two data bytes remain, so the value is 0x0403.
    EXPECT_EQ(view.le32(2), 0x0403u);
    EXPECT_EQ(view.data(-1), 0);
    // A reply cut short reads zero past the cut, whatever its header claims.
    ReplyView cut(r.data(), 7);
    EXPECT_EQ(cut.data(1), 2);
    EXPECT_EQ(cut.data(2), 0);
    EXPECT_EQ(ReplyView(r.data(), 0).data(0), 0);
}

}  // namespace
}  // namespace lanterra::pjctl
