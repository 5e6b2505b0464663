// 24-bit BMP files, the form Slides(i).Export(..., "BMP", ...) writes, through
// the imaging module's BMP codec.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "office/OfficePort.h"

namespace lanterra::imaging {
struct Bitmap;
}

namespace lanterra::office {

// Pixels as rows from the top, 3 bytes per pixel in the order blue, green, red,
// no padding: width * height * 3 bytes.
struct BgrImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;

    const uint8_t* at(int32_t x, int32_t y) const {
        return pixels.data() + (static_cast<size_t>(y) * width + x) * 3;
    }
    uint8_t* at(int32_t x, int32_t y) {
        return pixels.data() + (static_cast<size_t>(y) * width + x) * 3;
    }
};

// The pixels as a 24-bit bitmap of the imaging module; false when the image
// is inconsistent or the memory is not there.
bool toBitmap(const BgrImage& image, lanterra::imaging::Bitmap& out);
// The same, taking the pixels over without a copy where the rows need no
// padding (a width of a multiple of four).
bool toBitmap(BgrImage&& image, lanterra::imaging::Bitmap& out);

// Files go through the file-system port; `file` is a drive path or a host path.

// Writes a BITMAPFILEHEADER + BITMAPINFOHEADER file, bottom-up rows padded to
// four bytes, whole or not at all. False when the image is inconsistent or
// the file cannot be written.
bool writeBmp24(const std::string& file, const BgrImage& image);

// Reads a BMP file of any depth the codec reads, as 24-bit pixels.
std::optional<BgrImage> readBmp24(const std::string& file);

// Slides.Export's answer for writing the image to `file`: FileNotFound when
// the path names no drive, Failed when the file cannot be written.
Status exportBmp24(std::string_view file, const BgrImage& image);

}  // namespace lanterra::office
