// Reassembles projector frames from the bytes a link delivers in arbitrary
// pieces. Garbage in front of a frame (bytes that cannot start one, a frame
// whose checksum does not add up) is dropped and counted; nothing is ever
// written beyond the frame limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lanterra::transport {

constexpr size_t kFrameHeaderSize = 5;
constexpr size_t kMaxFrameData = 4095;
constexpr size_t kMaxFrameSize = kMaxFrameData + 6;

uint8_t checksum(const uint8_t* bytes, size_t length);

// Lays a frame: code bytes, header byte, header nibble, data, checksum.
std::vector<uint8_t> buildFrame(uint8_t code0, uint8_t code1, const uint8_t* data, size_t length,
                                uint8_t header = 0, uint8_t headerNibble = 0);
inline std::vector<uint8_t> buildFrame(uint8_t code0, uint8_t code1,
                                       const std::vector<uint8_t>& data = {}) {
    return buildFrame(code0, code1, data.data(), data.size());
}

// Data length declared by the first five bytes of a frame.
inline size_t declaredDataLength(const uint8_t* header) {
    return (size_t(header[3] & 0x0F) << 8) | header[4];
}

class FrameAssembler {
  public:
    // Replies carry bit 5 in their first byte (command byte 0 | 0x20, with bit
    // 7 for error replies); commands never do.
    enum class Direction { Replies, Commands };

    explicit FrameAssembler(Direction direction = Direction::Replies) : direction_(direction) {}

    void feed(const uint8_t* bytes, size_t length);

    // Moves the next complete, checksum-valid frame into out (room for
    // kMaxFrameSize bytes); returns its length, 0 when none is complete.
    size_t takeFrame(uint8_t* out);
    // True when takeFrame would return a frame now.
    bool hasFrame();

    // Raw access: true when the buffered bytes begin a frame whose declared
    // length has not fully arrived (a raw reader may wait for the rest).
    bool startsIncompleteFrame() const;
    // Moves up to capacity buffered bytes into out without any check. When
    // they begin with a complete frame, only that frame is taken.
    size_t takeRaw(uint8_t* out, size_t capacity);

    size_t buffered() const { return buffer_.size() - head_; }
    uint64_t droppedBytes() const { return dropped_; }
    void clear();

    bool canStartFrame(uint8_t byte) const {
        bool replyBit = (byte & 0x20) != 0;
        return direction_ == Direction::Replies ? replyBit : !replyBit;
    }

  private:
    // Drops garbage until the buffer begins with a complete valid frame
    // (returns its size) or with something that may still become one (0).
    size_t synchronise();
    void drop(size_t count);
    const uint8_t* data() const { return buffer_.data() + head_; }
    void compact();

    Direction direction_;
    std::vector<uint8_t> buffer_;
    size_t head_ = 0;
    uint64_t dropped_ = 0;
    // Buffered size at which the last scan found only an incomplete frame.
    size_t settledIncomplete_ = 0;
};

}  // namespace lanterra::transport
