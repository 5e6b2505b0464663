// Palette reduction for the 1-, 4- and 8-bit outputs (BMP, PNG, GIF).
//
// The reducer is a port: this library carries a small median-cut reducer of its
// own, and a program may install a better one at start-up (the converter installs
// the libimagequant reducer of lanterra_imaging_liq, which is GPL-3.0+ and must
// stay out of the flat-API libraries that link this one).
#pragma once

#include <memory>
#include <vector>

#include "imaging/Bitmap.h"

namespace lanterra::imaging {

class Quantizer {
  public:
    virtual ~Quantizer() = default;
    // Chooses at most maxColours colours (2..256) for the picture and maps every
    // pixel to one of them: palette gets the colours, indices one entry per pixel,
    // row by row without padding. Returns kOk or a failure code.
    virtual int quantize(const Bitmap& image, int maxColours, std::vector<Bgr>& palette,
                         std::vector<uint8_t>& indices) = 0;
};

// Median cut over a 15-bit colour histogram, nearest-colour mapping, no dithering
// (slides are mostly flat colour and text, where dithering only adds noise).
std::shared_ptr<Quantizer> makeMedianCutQuantizer();

// The process-wide reducer; the median-cut one unless another was installed.
Quantizer& quantizer();
// Installs a reducer and returns the previous one; nullptr restores the default.
std::shared_ptr<Quantizer> setQuantizer(std::shared_ptr<Quantizer> q);

// What the encoders call: a picture with no more distinct colours than allowed
// keeps exactly its colours (so palette formats round-trip losslessly); any other
// picture goes through the installed reducer.
int reduceColours(const Bitmap& image, int maxColours, std::vector<Bgr>& palette,
                  std::vector<uint8_t>& indices);

}  // namespace lanterra::imaging
