// The pixel store shared by the codecs, the resampler and the image control,
// plus the result codes and size limits every decoder applies.
//
// Pixels are always held as 24-bit BGR, top-down, rows padded to a multiple of
// four bytes (the layout of a Windows DIB turned the right way up), whatever the
// file held. The file's own colour depth is kept beside the pixels as the
// "nominal" bits per pixel, which is what callers see and what decides whether
// a picture still needs converting to 24 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace lanterra::imaging {

// Results of every imaging operation: 0 is success, failures are negative.
// Nothing in this library throws out of its functions.
enum Result : int {
    kOk = 0,
    kErrFileRead = -1,   // the file could not be opened or read
    kErrFileWrite = -2,  // the file could not be created or written
    kErrUnknownFormat = -3,
    kErrCorrupt = -4,   // damaged or truncated data
    kErrTooLarge = -5,  // beyond the size limits below
    kErrNoMemory = -6,
    kErrBadArgument = -7,  // a size, depth, format code or quality out of range
    kErrNoBitmap = -8,     // the operation needs a picture and there is none
    kErrUnsupported = -9,  // a valid request this implementation does not serve
    kErrEncode = -10,      // the encoder failed
};

const char* resultText(int result);

// Refuses pictures before a byte of pixels is allocated, so a forged header
// cannot make a decoder ask for gigabytes.
struct Limits {
    int maxDimension = 16384;               // width and height each
    uint64_t maxPixelBytes = 256ull << 20;  // width × height × 3
};

// Checks a size against the limits: kOk, kErrBadArgument (zero or negative)
// or kErrTooLarge.
int checkSize(int width, int height, const Limits& limits);

struct Bgr {
    uint8_t b = 0, g = 0, r = 0;
    friend bool operator==(const Bgr&, const Bgr&) = default;
};

struct Bitmap {
    int width = 0;
    int height = 0;
    int bits = 24;  // nominal depth: 1, 4, 8, 16, 24 or 32
    size_t stride = 0;
    std::vector<uint8_t> pixels;  // height × stride bytes

    bool empty() const { return width <= 0 || height <= 0; }
    uint8_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * stride; }
    const uint8_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * stride; }
    Bgr at(int x, int y) const {
        const uint8_t* p = row(y) + 3 * static_cast<size_t>(x);
        return {p[0], p[1], p[2]};
    }
    void set(int x, int y, Bgr c) {
        uint8_t* p = row(y) + 3 * static_cast<size_t>(x);
        p[0] = c.b, p[1] = c.g, p[2] = c.r;
    }

    static size_t strideFor(int width) { return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3}; }
    // Allocates width × height (zero-filled, black) after checking the limits.
    int allocate(int width, int height, const Limits& limits = {});
    void release();
};

// Decoder input and wishes.
struct DecodeOptions {
    Limits limits;
    // The size the caller will scale the picture to. A decoder that can deliver
    // a smaller picture cheaply (JPEG's scaled inverse DCT, for a target at most
    // half the picture: reducedJpegScale) returns the smallest one that is
    // still at least this large in both directions; 0 means full size.
    int wantWidth = 0;
    int wantHeight = 0;
};

// What a file header says, read without decoding the pixels.
struct ImageInfo {
    int format = 0;  // file format code, see Image.h
    int width = 0;
    int height = 0;
    int bits = 0;  // nominal bits per pixel
};

}  // namespace lanterra::imaging
