/*
 * Maps result codes to messages, checks a requested size against the limits, and sizes and frees
 * the pixel store of a Bitmap. allocate runs checkSize first, so no buffer is ever requested for a
 * size the limits refuse.
 */
#include "imaging/Bitmap.h"

#include <new>

namespace lanterra::imaging {

const char* resultText(int result) {
    switch (result) {
        case kOk:
            return "ok";
        case kErrFileRead:
            return "the file cannot be read";
        case kErrFileWrite:
            return "the file cannot be written";
        case kErrUnknownFormat:
            return "unknown image format";
        case kErrCorrupt:
            return "the image data is damaged or truncated";
        case kErrTooLarge:
            return "the image is too large";
        case kErrNoMemory:
            return "out of memory";
        case kErrBadArgument:
            return "invalid argument";
        case kErrNoBitmap:
            return "no image";
        case kErrUnsupported:
            return "not supported";
        case kErrEncode:
            return "the image cannot be encoded";
        default:
            return "unknown error";
    }
}

int checkSize(int width, int height, const Limits& limits) {
    if (width <= 0 || height <= 0) return kErrBadArgument;
    if (width > limits.maxDimension || height > limits.maxDimension) return kErrTooLarge;
    // The product is taken in 64 bits so it stays exact for any two int sizes. With the default
    // limits, 16384 × 16384 × 3 is 805306368 bytes, more than 268435456, so it is refused here
    // even though each side passes.
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3 > limits.maxPixelBytes)
        return kErrTooLarge;
    return kOk;
}

int Bitmap::allocate(int w, int h, const Limits& limits) {
    if (int r = checkSize(w, h, limits); r != kOk) return r;
    try {
        // The buffer is built beside the old one and swapped in only on success, so a failed
        // allocation leaves the bitmap untouched. For example, width 5 gives stride 16 (15 rounded
        // up to a multiple of four), so a 5×2 picture takes 32 bytes.
        std::vector<uint8_t> fresh(strideFor(w) * static_cast<size_t>(h));
        pixels.swap(fresh);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    width = w;
    height = h;
    stride = strideFor(w);
    bits = 24;
    return kOk;
}

void Bitmap::release() {
    // Swapping with an empty vector gives the storage back, which clear() would keep.
    std::vector<uint8_t>().swap(pixels);
    width = height = 0;
    stride = 0;
    bits = 24;
}

}  // namespace lanterra::imaging
