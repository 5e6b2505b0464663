#include "imaging/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

namespace lanterra::imaging {

namespace {

// Halves a picture by averaging each 2 x 2 block; an odd last column or row
// averages with itself.
int halve(const Bitmap& image, Bitmap& out, const Limits& limits) {
    const int width = (image.width + 1) / 2, height = (image.height + 1) / 2;
    if (int r = out.allocate(width, height, limits); r != kOk) return r;
    out.bits = image.bits;
    // Whole pairs of columns in a loop without branches (a third faster);
    // the odd last column after it.
    const int pairs = image.width / 2;
    for (int y = 0; y < height; ++y) {
        const uint8_t* a = image.row(2 * y);
        const uint8_t* b = image.row(std::min(2 * y + 1, image.height - 1));
        uint8_t* d = out.row(y);
        for (int x = 0; x < pairs; ++x) {
            const uint8_t* p = a + 6 * x;
            const uint8_t* q = b + 6 * x;
            uint8_t* o = d + 3 * x;
            o[0] = uint8_t((p[0] + p[3] + q[0] + q[3] + 2) >> 2);
            o[1] = uint8_t((p[1] + p[4] + q[1] + q[4] + 2) >> 2);
            o[2] = uint8_t((p[2] + p[5] + q[2] + q[5] + 2) >> 2);
        }
        if (pairs < width) {
            const int last = 6 * pairs;
            for (int c = 0; c < 3; ++c)
                d[3 * pairs + c] = uint8_t((2 * a[last + c] + 2 * b[last + c] + 2) >> 2);
        }
    }
    return kOk;
}

}  // namespace

int resize(const Bitmap& image, int width, int height, int flags, Bitmap& out,
           const Limits& limits) {
    if (image.empty()) return kErrNoBitmap;
    if (flags != kResizeResample && flags != kResizeNearest) return kErrBadArgument;
    Bitmap result;
    if (int r = result.allocate(width, height, limits); r != kOk) return r;
    result.bits = image.bits;

    if (width == image.width && height == image.height) {
        for (int y = 0; y < height; ++y)
            std::memcpy(result.row(y), image.row(y), 3 * size_t(width));
    } else if (flags == kResizeNearest) {
        for (int y = 0; y < height; ++y) {
            const int sy = static_cast<int>((static_cast<int64_t>(y) * 2 + 1) * image.height /
                                            (2 * int64_t{height}));
            const uint8_t* src = image.row(sy);
            uint8_t* dst = result.row(y);
            for (int x = 0; x < width; ++x) {
                const int sx = static_cast<int>((static_cast<int64_t>(x) * 2 + 1) * image.width /
                                                (2 * int64_t{width}));
                std::memcpy(dst + 3 * x, src + 3 * sx, 3);
            }
        }
    } else {
        // A large reduction (a slide to its 160 x 120 stamp) is halved by
        // block averages first, as long as the filter is left a reduction of
        // its own (less than twice) to do: the filter's cost follows the
        // pixels it reads, and its result from a quarter of them looks the same.
        const Bitmap* source = &image;
        Bitmap halved[2];
        for (int i = 0; source->width / 2 >= width && source->height / 2 >= height &&
                        (source->width / 2 > width || source->height / 2 > height);
             ++i) {
            Bitmap& next = halved[i % 2];
            if (int r = halve(*source, next, limits); r != kOk) return r;
            source = &next;
        }
        const int ok = stbir_resize_uint8_generic(
            source->pixels.data(), source->width, source->height, static_cast<int>(source->stride),
            result.pixels.data(), width, height, static_cast<int>(result.stride), 3,
            STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT,
            STBIR_COLORSPACE_LINEAR, nullptr);
        if (!ok) return kErrNoMemory;
    }
    out = std::move(result);
    return kOk;
}

int paint(Bitmap& dst, const Bitmap& src, double x, double y) {
    if (dst.empty() || src.empty()) return kErrNoBitmap;
    if (!std::isfinite(x) || !std::isfinite(y)) return kErrBadArgument;
    if (x >= dst.width || y >= dst.height || x + src.width <= 0 || y + src.height <= 0) return kOk;

    const double fx = x - std::floor(x), fy = y - std::floor(y);
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    // dst pixel X takes src column X - ix with weight 1 - fx and X - ix - 1 with fx.
    const int x0 = std::max(0, ix), x1 = std::min(dst.width, ix + src.width + (fx > 0 ? 1 : 0));
    const int y0 = std::max(0, iy), y1 = std::min(dst.height, iy + src.height + (fy > 0 ? 1 : 0));
    if (fx == 0 && fy == 0) {
        // At whole pixels every covered pixel takes the source's own value (the
        // blend below gives the same with weight 1), so rows are copied: a
        // table page places most of its thumbnails this way.
        for (int Y = y0; Y < y1; ++Y)
            std::memcpy(dst.row(Y) + 3 * size_t(x0), src.row(Y - iy) + 3 * size_t(x0 - ix),
                        3 * size_t(x1 - x0));
        return kOk;
    }
    for (int Y = y0; Y < y1; ++Y) {
        const int rows[2] = {Y - iy, Y - iy - 1};
        const double rowWeight[2] = {1 - fy, fy};
        uint8_t* out = dst.row(Y);
        for (int X = x0; X < x1; ++X) {
            const int cols[2] = {X - ix, X - ix - 1};
            const double colWeight[2] = {1 - fx, fx};
            double sum[3] = {0, 0, 0}, cover = 0;
            for (int b = 0; b < 2; ++b) {
                if (rows[b] < 0 || rows[b] >= src.height || rowWeight[b] == 0) continue;
                const uint8_t* in = src.row(rows[b]);
                for (int a = 0; a < 2; ++a) {
                    if (cols[a] < 0 || cols[a] >= src.width || colWeight[a] == 0) continue;
                    const double w = rowWeight[b] * colWeight[a];
                    const uint8_t* p = in + 3 * cols[a];
                    for (int c = 0; c < 3; ++c) sum[c] += w * p[c];
                    cover += w;
                }
            }
            uint8_t* q = out + 3 * X;
            for (int c = 0; c < 3; ++c) {
                const double v = sum[c] + (1 - cover) * q[c];
                q[c] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    }
    return kOk;
}

}  // namespace lanterra::imaging
