// BMP reader: any input gives a picture or a failure code. A picture that
// decodes must also survive a write and a second read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/BmpCodec.h"

using namespace lanterra::imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodeOptions options;
    options.limits.maxPixelBytes = 16u << 20;  // keep each run small
    Bitmap bitmap;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    ImageInfo info;
    readBmpInfo(input, info);
    if (decodeBmp(input, options, bitmap) != kOk) return 0;
    std::string again;
    if (encodeBmp(bitmap, 24, again) != kOk) __builtin_trap();
    Bitmap back;
    if (decodeBmp(again, options, back) != kOk || back.width != bitmap.width) __builtin_trap();
    return 0;
}
