// JPEG reader through libjpeg-turbo, at full and at reduced scale.
#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/JpegCodec.h"

using namespace lanterra::imaging;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    DecodeOptions options;
    options.limits.maxPixelBytes = 16u << 20;
    // The first byte picks the wanted size, so the scaled paths are reached too.
    const int want = data[0] % 4 == 0 ? 0 : 16 << (data[0] % 4);
    options.wantWidth = options.wantHeight = want;
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    ImageInfo info;
    readJpegInfo(input, info);
    Bitmap bitmap;
    decodeJpeg(input, options, bitmap);
    return 0;
}
