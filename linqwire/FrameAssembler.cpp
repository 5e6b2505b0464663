#include "linqwire/FrameAssembler.h"

#include <algorithm>
#include <cstring>

namespace lanterra::transport {

uint8_t checksum(const uint8_t* bytes, size_t length) {
    // The sum is taken modulo 256, so sixteen byte lanes that wrap on their
    // own add up to the same result: a vector add per sixteen bytes, no
    // carries to keep apart. Every block of a file transfer is summed on each
    // side while the other side waits for the answer.
    using Lanes = uint8_t __attribute__((vector_size(16)));
    Lanes even{}, odd{};
    size_t i = 0;
    for (; length - i >= 32; i += 32) {
        Lanes a, b;
        std::memcpy(&a, bytes + i, sizeof a);
        std::memcpy(&b, bytes + i + 16, sizeof b);
        even += a;
        odd += b;
    }
    even += odd;
    uint8_t total = 0;
    for (int lane = 0; lane < 16; ++lane) total = uint8_t(total + even[lane]);
    for (; i < length; ++i) total = uint8_t(total + bytes[i]);
    return total;
}

std::vector<uint8_t> buildFrame(uint8_t code0, uint8_t code1, const uint8_t* data, size_t length,
                                uint8_t header, uint8_t headerNibble) {
    length = std::min(length, kMaxFrameData);
    std::vector<uint8_t> frame;
    frame.reserve(length + 6);
    frame.push_back(code0);
    frame.push_back(code1);
    frame.push_back(header);
    frame.push_back(uint8_t((headerNibble << 4) | (length >> 8)));
    frame.push_back(uint8_t(length & 0xFF));
    if (length) frame.insert(frame.end(), data, data + length);
    frame.push_back(checksum(frame.data(), frame.size()));
    return frame;
}

void FrameAssembler::feed(const uint8_t* bytes, size_t length) {
    if (length == 0) return;
    compact();
    settledIncomplete_ = 0;
    buffer_.insert(buffer_.end(), bytes, bytes + length);
}

void FrameAssembler::clear() {
    settledIncomplete_ = 0;
    buffer_.clear();
    head_ = 0;
}

void FrameAssembler::drop(size_t count) {
    count = std::min(count, buffered());
    settledIncomplete_ = 0;
    head_ += count;
    dropped_ += count;
    if (head_ == buffer_.size()) clear();
}

void FrameAssembler::compact() {
    if (head_ > 0 && head_ >= buffer_.size() / 2) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(head_));
        head_ = 0;
    }
}

size_t FrameAssembler::synchronise() {
    for (;;) {
        const uint8_t* p = data();
        size_t n = buffered();
        size_t skip = 0;
        while (skip < n && !canStartFrame(p[skip])) ++skip;
        if (skip) {
            drop(skip);
            continue;
        }
        if (n < kFrameHeaderSize) return 0;
        if (n == settledIncomplete_) return 0;  // nothing new since the last scan
        size_t size = declaredDataLength(p) + 6;
        if (n >= size) {
            if (checksum(p, size - 1) == p[size - 1]) return size;
            drop(1);
            continue;
        }
        // The candidate is still incomplete. A stray start byte could claim up
        // to 4 KiB and stall the link while the peer waits for us, so if a
        // complete valid frame already sits further on, the candidate was
        // garbage. Running sums keep this one pass over the buffer.
        std::vector<unsigned> prefix(n + 1, 0);
        for (size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + p[i];
        size_t found = 0;
        for (size_t start = 1; start + kFrameHeaderSize <= n && !found; ++start) {
            if (!canStartFrame(p[start])) continue;
            size_t candidate = declaredDataLength(p + start) + 6;
            if (start + candidate > n) continue;
            unsigned sum = prefix[start + candidate - 1] - prefix[start];
            if (uint8_t(sum & 0xFF) == p[start + candidate - 1]) found = start;
        }
        if (!found) {
            settledIncomplete_ = n;
            return 0;
        }
        drop(found);
    }
}

size_t FrameAssembler::takeFrame(uint8_t* out) {
    size_t size = synchronise();
    if (size == 0) return 0;
    std::memcpy(out, data(), size);
    head_ += size;
    settledIncomplete_ = 0;
    if (head_ == buffer_.size()) clear();
    return size;
}

bool FrameAssembler::hasFrame() {
    return synchronise() != 0;
}

bool FrameAssembler::startsIncompleteFrame() const {
    size_t n = buffered();
    if (n == 0 || !canStartFrame(data()[0])) return false;
    if (n < kFrameHeaderSize) return true;
    return n < declaredDataLength(data()) + 6;
}

size_t FrameAssembler::takeRaw(uint8_t* out, size_t capacity) {
    size_t n = std::min(buffered(), capacity);
    if (buffered() >= kFrameHeaderSize && canStartFrame(data()[0])) {
        size_t size = declaredDataLength(data()) + 6;
        if (size <= buffered()) n = std::min(n, size);
    }
    std::memcpy(out, data(), n);
    head_ += n;
    settledIncomplete_ = 0;
    if (head_ == buffer_.size()) clear();
    return n;
}

}  // namespace lanterra::transport
