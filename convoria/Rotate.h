// Quarter turns of a picture, as a projector's viewer needs a portrait photo
// or a screen mounted on its side.
#pragma once

#include "imaging/Bitmap.h"

namespace lanterra::imgconv {

// Turns image by quarterTurns × 90 degrees clockwise (0..3) into a new
// bitmap; kErrBadArgument for any other count.
int rotateClockwise(const imaging::Bitmap& image, int quarterTurns, imaging::Bitmap& out);

}  // namespace lanterra::imgconv
