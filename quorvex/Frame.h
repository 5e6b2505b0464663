// Command frames and the projector's replies: laying a frame for a command
// table row, recognising the reply that belongs to it and turning error
// replies into error codes. Pure byte work; the exchange does the I/O.
#pragma once

#include <cstdint>

namespace lanterra::pjctl {

constexpr int kMaxData = 4095;
constexpr int kMaxFrame = kMaxData + 6;
constexpr int kReplyBufferSize = 4104;

// Error code of an input switch the projector refused.
constexpr int kInputRefused = -111;

using ChecksumFunction = int (*)(const unsigned char* bytes, int length);

// Lays the frame of a table row with length data bytes into out (room for
// kMaxFrame bytes); the checksum comes from checksum(). Returns the frame
// length, or -1 for a row outside the table or a length outside 0..kMaxData.
int buildFrame(int row, const uint8_t* data, int length, uint8_t* out, ChecksumFunction checksum);

struct ExpectedReply {
    uint8_t byte0;
    uint8_t byte1;
};
// The first two bytes of the answer to a table row, or for a raw frame (row
// -1) the frame's first byte with bit 5 set and its second byte.
ExpectedReply expectedReply(int row, const uint8_t* sentFrame);

// 0 the reply answers the command; 1 it belongs to something else; -100..-190
// an error reply (or -111 for a refused input switch).
int checkReply(int row, ExpectedReply expected, const uint8_t* reply, int length);

// The code of an error reply from its two error bytes.
int decodeErrorReply(uint8_t e1, uint8_t e2);

// Data length a frame's header declares (bytes 3 and 4).
inline int declaredDataLength(const uint8_t* frame) {
    return ((frame[3] & 0x0F) << 8) | frame[4];
}

// Reads the data of a reply by offset. An offset beyond the data that was
// received reads as zero, never as a leftover of an earlier reply.
class ReplyView {
  public:
    ReplyView(const uint8_t* bytes, int length);

    int dataLength() const { return dataLength_; }
    uint8_t data(int k) const { return k >= 0 && k < dataLength_ ? bytes_[5 + k] : uint8_t(0); }
    uint32_t le16(int k) const { return uint32_t(data(k)) | uint32_t(data(k + 1)) << 8; }
    uint32_t le32(int k) const { return le16(k) | le16(k + 2) << 16; }

  private:
    const uint8_t* bytes_;
    int dataLength_;
};

}  // namespace lanterra::pjctl
