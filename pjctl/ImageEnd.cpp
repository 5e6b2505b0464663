/*
 * Reads the first eight bytes of a file and up to its last 4096, picks the file's kind from the
 * leading signature, and calls the file cut when that kind's end marker is absent from the tail
 * or, for BMP, when the size in the header exceeds the file's real length. Files that cannot be
 * opened or read, and kinds it does not recognise, give false.
 */
#include "pjctl/ImageEnd.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string_view>

namespace lanterra::pjctl::tool {

namespace {

// Some cameras and editors write a little after the end marker; the marker
// is looked for in this much of the file's end.
constexpr std::streamoff kTailRoom = 4096;
constexpr size_t kHeadSize = 8;
constexpr size_t kBmpSizeAt = 2;

bool endsWithin(const std::string& tail, std::string_view marker) {
    return tail.find(marker) != std::string::npos;
}

}  // namespace

bool imageLooksCut(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    // An empty file gives false; a file of 1 to 7 bytes gives true.
    if (size < std::streamoff(kHeadSize)) return size > 0;
    std::string head(kHeadSize, '\0'), tail(size_t(std::min(size, kTailRoom)), '\0');
    in.seekg(0);
    in.read(head.data(), std::streamsize(head.size()));
    // For a file under 4096 bytes the tail is the whole file and overlaps the head; a 1000-byte
    // file is read in full as its tail.
    in.seekg(size - std::streamoff(tail.size()));
    in.read(tail.data(), std::streamsize(tail.size()));
    if (!in) return false;
    const auto byte = [&](size_t i) { return uint8_t(head[i]); };
    if (byte(0) == 0xFF && byte(1) == 0xD8) return !endsWithin(tail, "\xFF\xD9");
    if (head.compare(0, 4, "\x89PNG") == 0) return !endsWithin(tail, "IEND");
    if (head.compare(0, 4, "GIF8") == 0) {
        // Zero bytes after the trailer are skipped, so a GIF padded with zeros after its ';' is
        // not called cut; a tail of only zeros is.
        const size_t last = tail.find_last_not_of('\0');
        return last == std::string::npos || tail[last] != ';';  // the trailer
    }
    if (head.compare(0, 2, "BM") == 0) {
        uint32_t declared = 0;
        // The BMP file size is four little-endian bytes from offset 2: bytes 36 0C 00 00 give
        // 3126, and a 3000-byte file with that header is cut.
        for (size_t i = 0; i < 4; ++i) declared |= uint32_t(byte(kBmpSizeAt + i)) << (8 * i);
        return std::streamoff(declared) > size;
    }
    return false;
}

}  // namespace lanterra::pjctl::tool
