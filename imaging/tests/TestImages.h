// Pictures made in code for the imaging tests, and ways to compare them.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "imaging/Bitmap.h"
#include "imaging/Image.h"

namespace lanterra::imaging::testing {

// Writes through the raw pixel access a device-context adapter uses.
inline void setPixel(Image& img, int x, int y, Bgr c) {
    // Rows are addressed by Stride rather than 3 × width, with bytes in b, g, r order. There is no
    // bounds check, so x and y must lie inside the bitmap.
    uint8_t* p = img.Pixels() + static_cast<size_t>(y) * img.Stride() + 3 * static_cast<size_t>(x);
    p[0] = c.b, p[1] = c.g, p[2] = c.r;
}

inline Bgr pixel(const Image& img, int x, int y) {
    return img.bitmap().at(x, y);
}

// Smooth colour: red across, green down, blue along the diagonal.
inline Image gradientImage(int w, int h) {
    Image img;
    img.CreateBitmap(w, h);
    // The std::max(1, …) guards keep a one-pixel dimension from dividing by zero. Each channel
    // reaches 0 and 255 at the ends, for example red is 3 × 255 / 3 = 255 at x = 3 when w = 4.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPixel(img, x, y,
                     {static_cast<uint8_t>((x + y) * 255 / std::max(1, w + h - 2)),
                      static_cast<uint8_t>(y * 255 / std::max(1, h - 1)),
                      static_cast<uint8_t>(x * 255 / std::max(1, w - 1))});
    return img;
}

// Exactly `colours` distinct colours in blocks, like a slide of flat areas.
inline Image flatColourImage(int w, int h, int colours) {
    Image img;
    img.CreateBitmap(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // k changes every 3 columns and every 2 rows, stepping 7 per row band. The last
            // component, k × 101 wrapped to 8 bits, differs for every k below 256, because 101 is
            // odd.
            int k = ((x / 3) + (y / 2) * 7) % colours;
            setPixel(img, x, y,
                     {static_cast<uint8_t>(k * 37), static_cast<uint8_t>(255 - k * 11),
                      static_cast<uint8_t>(k * 101)});
        }
    return img;
}

inline Image solidImage(int w, int h, Bgr c) {
    Image img;
    img.CreateBitmap(w, h, 24, c);
    return img;
}

// Compares all three channels. It returns 0 when the sizes differ and 99 for identical images in
// place of infinity. An MSE of 1 gives 10 × log10(65025) ≈ 48.1.
inline double psnr(const Bitmap& a, const Bitmap& b) {
    if (a.width != b.width || a.height != b.height) return 0;
    double se = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width * 3; ++x) {
            double d = double(a.row(y)[x]) - double(b.row(y)[x]);
            se += d * d;
        }
    double mse = se / (double(a.width) * a.height * 3);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Walks b using a's dimensions, so both must be the same size. samePixels checks this first.
inline int maxDifference(const Bitmap& a, const Bitmap& b) {
    int m = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width * 3; ++x)
            m = std::max(m, std::abs(int(a.row(y)[x]) - int(b.row(y)[x])));
    return m;
}

inline bool samePixels(const Bitmap& a, const Bitmap& b) {
    return a.width == b.width && a.height == b.height && maxDifference(a, b) == 0;
}

// A fresh folder per test.
inline std::filesystem::path scratchFolder(const std::string& name) {
    // The process id in the name keeps concurrent test runs apart, and removing the folder first
    // clears anything left from an earlier run.
    auto dir = std::filesystem::temp_directory_path() /
               ("lanterra-imaging-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace lanterra::imaging::testing
