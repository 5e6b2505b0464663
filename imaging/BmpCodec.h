// Windows bitmap files, read and written by our own small codec.
// Reads 1, 4, 8, 16, 24 and 32 bits, bottom-up and top-down rows, BI_RGB,
// BI_BITFIELDS and the RLE8/RLE4 encodings, with the core (12-byte) and the
// 40- to 124-byte info headers. Writes BI_RGB with the 40-byte header, rows
// bottom-up: 1, 4 and 8 bits with a full palette, 16 bits as 5-5-5, 24 and 32.
#pragma once

#include <string>
#include <string_view>

#include "imaging/Bitmap.h"

namespace lanterra::imaging {

bool looksLikeBmp(std::string_view data);
int readBmpInfo(std::string_view data, ImageInfo& info);
int decodeBmp(std::string_view data, const DecodeOptions& options, Bitmap& out);
int encodeBmp(const Bitmap& image, int bits, std::string& out);

}  // namespace lanterra::imaging
