// The libimagequant palette reducer (GPL-3.0+). Only programs link it
// (target lanterra_imaging_liq); they install it with setQuantizer() at start-up.
#pragma once

#include <memory>

#include "imaging/Quantizer.h"

namespace lanterra::imaging {

// Quantises with libimagequant at its best speed/quality trade-off and remaps
// with its adaptive dithering (dither level 1.0, 0 for pictures of 16 colours
// or fewer, where dithering only speckles text).
std::shared_ptr<Quantizer> makeLiqQuantizer();

}  // namespace lanterra::imaging
