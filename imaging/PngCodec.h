// PNG through libpng. Reads every PNG colour type and depth (16-bit channels
// are cut to 8, transparency is laid over white); writes 8-bit palette or
// 24-bit RGB files.
#pragma once

#include <string>
#include <string_view>

#include "imaging/Bitmap.h"

namespace lanterra::imaging {

bool looksLikePng(std::string_view data);
int readPngInfo(std::string_view data, ImageInfo& info);
int decodePng(std::string_view data, const DecodeOptions& options, Bitmap& out);
int encodePng(const Bitmap& image, int bits, std::string& out);  // bits 8 or 24

}  // namespace lanterra::imaging
