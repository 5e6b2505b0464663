/*
 * Draws and reads back synthetic slide pictures. renderSyntheticSlide fills a BGR image with the
 * colour slideColour derives from the slide number, then stamps the number in white 3 x 5 block
 * digits. identifySlide turns the colour of one background pixel back into the number. Both
 * directions use kBase and kStep, so changing either constant changes the encoding and its
 * decoding together.
 */
#include "office/testing/SyntheticSlide.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace lanterra::office::testing {

namespace {

// Eight levels per channel, from 64 up to 64 + 7 x 24 = 232, so the top level still fits in a
// byte.
constexpr int kStep = 24;
constexpr int kBase = 64;

// 3 x 5 cells per digit, top row first, left bit first.
constexpr uint8_t kGlyphs[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// Fills the half-open rectangle [x0, x1) x [y0, y1), clamped to the image. Digit cells that run
// past a small image are cut off instead of being written outside it.
void fill(BgrImage& img, int x0, int y0, int x1, int y1, Rgb c) {
    x0 = std::clamp(x0, 0, img.width);
    x1 = std::clamp(x1, 0, img.width);
    y0 = std::clamp(y0, 0, img.height);
    y1 = std::clamp(y1, 0, img.height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            uint8_t* p = img.at(x, y);
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    }
}

}  // namespace

Rgb slideColour(int32_t slide) {
    uint32_t n = static_cast<uint32_t>(slide);
    // The number is split into three base-8 digits with red lowest: slide 3 gives (136, 64, 64)
    // and slide 9 gives (88, 88, 64). Slide 512 wraps back to the grey of slide 0.
    return Rgb{static_cast<uint8_t>(kBase + (n % 8) * kStep),
               static_cast<uint8_t>(kBase + (n / 8 % 8) * kStep),
               static_cast<uint8_t>(kBase + (n / 64 % 8) * kStep)};
}

BgrImage renderSyntheticSlide(int32_t slide, int32_t width, int32_t height) {
    BgrImage img{
        width, height,
        std::vector<uint8_t>(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 3)};
    if (width <= 0 || height <= 0) return img;
    fill(img, 0, 0, width, height, slideColour(slide));

    const std::string digits = std::to_string(slide);
    const int columns = static_cast<int>(digits.size()) * 4 - 1;  // a blank column between digits
    // The digits take the middle of the slide, away from the corners.
    const int cell = std::max(1, std::min(width * 6 / 10 / columns, height * 6 / 10 / 5));
    const int left = (width - columns * cell) / 2;
    const int top = (height - 5 * cell) / 2;
    const Rgb ink{255, 255, 255};
    for (size_t d = 0; d < digits.size(); ++d) {
        const auto& glyph = kGlyphs[digits[d] - '0'];
        for (int row = 0; row < 5; ++row) {
            for (int col = 0; col < 3; ++col) {
                // Bit 4 is the leftmost cell, so 4 >> col walks the three columns from left to
                // right.
                if (!(glyph[row] & (4 >> col))) continue;
                int x = left + (static_cast<int>(d) * 4 + col) * cell;
                int y = top + row * cell;
                fill(img, x, y, x + cell, y + cell, ink);
            }
        }
    }
    return img;
}

int32_t identifySlide(const BgrImage& image, int32_t x, int32_t y, int tolerance) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0;
    const uint8_t* p = image.at(x, y);
    auto channel = [&](int value) -> int {
        // Rounds to the nearest level. The guard after it is needed because integer division
        // truncates toward zero, which would put values well below 52 at level 0. For example, 240
        // gives k = 7 and is off by 8, which the default tolerance accepts; 250 gives k = 8 and is
        // rejected.
        int k = (value - kBase + kStep / 2) / kStep;
        if (value < kBase - kStep / 2 || k > 7) return -1;
        if (std::abs(value - (kBase + k * kStep)) > tolerance) return -1;
        return k;
    };
    int r = channel(p[2]), g = channel(p[1]), b = channel(p[0]);
    if (r < 0 || g < 0 || b < 0) return 0;
    // The inverse of slideColour; the grey of slide 0 also comes back as 0.
    return r + g * 8 + b * 64;
}

}  // namespace lanterra::office::testing
