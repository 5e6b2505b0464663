// Slides the scripted program renders: a background whose colour encodes the
// slide number and the number itself in big block digits, so that a test can
// tell slide 3 from slide 4 by eye and by code, even after scaling or JPEG.
#pragma once

#include <cstdint>

#include "office/BmpFile.h"

namespace lanterra::office::testing {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// Distinct for slides 1 to 511; each channel in steps of 24 from 64.
Rgb slideColour(int32_t slide);

BgrImage renderSyntheticSlide(int32_t slide, int32_t width, int32_t height);

// The slide whose colour is nearest to the pixel at (x, y) (the top-left
// corner is always background); 0 when no slide colour is within tolerance.
int32_t identifySlide(const BgrImage& image, int32_t x = 2, int32_t y = 2, int tolerance = 10);

}  // namespace lanterra::office::testing
