// GIF reader through giflib; a decoded picture must survive a write and a read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/GifCodec.h"

using namespace lanterra::imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodeOptions options;
    options.limits.maxPixelBytes = 16u << 20;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    ImageInfo info;
    readGifInfo(input, info);
    Bitmap bitmap;
    if (decodeGif(input, options, bitmap) != kOk) return 0;
    std::string again;
    if (encodeGif(bitmap, 8, again) != kOk) __builtin_trap();
    Bitmap back;
    if (decodeGif(again, options, back) != kOk || back.width != bitmap.width) __builtin_trap();
    return 0;
}
