// GIF through giflib. Reading takes the first frame only (a page of its own),
// laid on the logical screen; transparent and uncovered pixels become white.
// Writing makes a single-frame GIF with a palette of up to 256 colours.
#pragma once

#include <string>
#include <string_view>

#include "imaging/Bitmap.h"

namespace lanterra::imaging {

bool looksLikeGif(std::string_view data);
int readGifInfo(std::string_view data, ImageInfo& info);
int decodeGif(std::string_view data, const DecodeOptions& options, Bitmap& out);
int encodeGif(const Bitmap& image, int bits, std::string& out);  // bits 8

}  // namespace lanterra::imaging
