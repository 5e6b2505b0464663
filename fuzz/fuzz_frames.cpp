// Feeds arbitrary line bytes, cut at arbitrary points, to the frame
// reassembly; every frame handed out must be complete and checksum-valid.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "linqwire/FrameAssembler.h"

using namespace lanterra::transport;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the chunk size, so short and long reads both occur.
    size_t chunk = size_t(data[0] % 64) + 1;
    FrameAssembler assembler(data[0] & 0x80 ? FrameAssembler::Direction::Commands
                                            : FrameAssembler::Direction::Replies);
    uint8_t out[kMaxFrameSize];
    for (size_t at = 1; at < size; at += chunk) {
        size_t n = std::min(chunk, size - at);
        assembler.feed(data + at, n);
        while (size_t len = assembler.takeFrame(out)) {
            if (len < 6 || len > kMaxFrameSize) abort();
            if (declaredDataLength(out) + 6 != len) abort();
            if (checksum(out, len - 1) != out[len - 1]) abort();
        }
        if (data[0] & 0x40) assembler.takeRaw(out, sizeof out);
    }
    return 0;
}
