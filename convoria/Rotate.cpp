/*
 * Rotates a 3-byte-per-pixel bitmap by whole quarter turns. Each source pixel is copied to its
 * turned place in a newly allocated bitmap whose sides are swapped for odd turns, and out changes
 * only on success.
 */
#include "convoria/Rotate.h"

#include <cstring>

namespace lanterra::imgconv {

using imaging::Bitmap;

int rotateClockwise(const Bitmap& image, int quarterTurns, Bitmap& out) {
    if (quarterTurns < 0 || quarterTurns > 3) return imaging::kErrBadArgument;
    if (image.empty()) return imaging::kErrNoBitmap;
    const int w = image.width, h = image.height;
    const bool sideways = quarterTurns % 2 == 1;
    Bitmap turned;
    if (int r = turned.allocate(sideways ? h : w, sideways ? w : h); r != imaging::kOk) return r;
    turned.bits = image.bits;
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = image.row(y);
        for (int x = 0; x < w; ++x) {
            int tx = x, ty = y;
            switch (quarterTurns) {
                case 1:
                    // Example for a 4 x 2 image turned once: source (0,0) lands at (1,0), the top
                    // right of the 2 x 4 result.
                    tx = h - 1 - y, ty = x;
                    break;
                case 2:
                    tx = w - 1 - x, ty = h - 1 - y;
                    break;
                case 3:
                    // For three turns, (0,0) of a 4-wide image goes to (0,3), the bottom left.
                    tx = y, ty = w - 1 - x;
                    break;
                default:
                    break;
            }
            std::memcpy(turned.row(ty) + 3 * static_cast<size_t>(tx),
                        src + 3 * static_cast<size_t>(x), 3);
        }
    }
    out = std::move(turned);
    return imaging::kOk;
}

}  // namespace lanterra::imgconv
