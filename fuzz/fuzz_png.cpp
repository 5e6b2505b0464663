// PNG reader through libpng; a decoded picture must survive a write and a read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/PngCodec.h"

using namespace lanterra::imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodeOptions options;
    options.limits.maxPixelBytes = 16u << 20;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    ImageInfo info;
    readPngInfo(input, info);
    Bitmap bitmap;
    if (decodePng(input, options, bitmap) != kOk) return 0;
    std::string again;
    if (encodePng(bitmap, 24, again) != kOk) __builtin_trap();
    Bitmap back;
    if (decodePng(again, options, back) != kOk || back.height != bitmap.height) __builtin_trap();
    return 0;
}
