// Pixel operations of the image control: resampling to a new size and
// painting one picture onto another at a fractional position.
#pragma once

#include "imaging/Bitmap.h"

namespace lanterra::imaging {

enum ResizeFlags : int {
    kResizeResample = 0,  // Mitchell filter when shrinking, Catmull-Rom when growing
    kResizeNearest = 1,   // nearest neighbour, fast, for previews
};

// Scales image to width × height into out (which may be image itself).
// The nominal depth is kept.
int resize(const Bitmap& image, int width, int height, int flags, Bitmap& out,
           const Limits& limits = {});

// Paints src onto dst with its top left corner at (x, y) in dst pixels. Fractions
// of a pixel are honoured by area weighting: each dst pixel takes the parts of
// the src pixels that cover it and keeps the rest of its own colour, so a picture
// placed half a pixel off blends its border half into the background. Whole
// numbers copy pixels exactly. Parts outside dst are clipped.
int paint(Bitmap& dst, const Bitmap& src, double x, double y);

}  // namespace lanterra::imaging
