// JPEG through libjpeg-turbo. Decoding can stop at a reduced scale (1/2, 1/4 or
// 1/8 through the scaled inverse DCT) when the caller only wants a small
// picture; it is what makes thumbnails and large photos cheap. Encoding is always baseline with the
// standard Huffman tables and 4:2:0 chroma subsampling (what every viewer,
// a projector's built-in one included, reads), grey for 8 bits.
//
// Quality factor. Callers speak the image control's quality factor, 2 to 255,
// where 2 is the best quality and larger values compress more. It maps onto
// libjpeg's linear quality scale by one monotone rule:
//     scale = 5 × factor (percent of the standard quantisation tables)
// which is, as an IJG quality number,
//     quality = 100 − 2.5 × factor      for factor ≤ 20
//     quality = 1000 / factor           above
// so 2 → 95, 10 → 75, 20 → 50, 45 → 22, 255 → 3. The encoder uses the scale
// itself (jpeg_set_linear_quality), with baseline tables forced.
#pragma once

#include <string>
#include <string_view>

#include "imaging/Bitmap.h"

namespace lanterra::imaging {

constexpr int kMinQualityFactor = 2;
constexpr int kMaxQualityFactor = 255;

// The linear scale in percent for a factor; factors outside 2..255 are clamped.
int jpegScaleForFactor(int factor);
// The IJG quality number (1..100, integer part) the factor stands for.
int jpegQualityForFactor(int factor);

// A libjpeg output scale, scale_num / scale_denom.
struct JpegScale {
    unsigned num = 1;
    unsigned denom = 1;
    friend bool operator==(const JpegScale&, const JpegScale&) = default;
};

// The scale at which to decode a source × source JPEG that will be scaled to
// target × target: when the target is at most half the source in each
// direction, the smallest of 1/2, 1/4 and 1/8 whose output still covers the
// target (libjpeg rounds the scaled size up); otherwise 1/1. Only these three
// reductions have libjpeg-turbo's fast SIMD inverse DCT; the other n/8 scales
// can cost more than a full decode. A target dimension of 0 or less leaves that
// direction free; both so means no target (1/1).
JpegScale reducedJpegScale(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

bool looksLikeJpeg(std::string_view data);
int readJpegInfo(std::string_view data, ImageInfo& info);
int decodeJpeg(std::string_view data, const DecodeOptions& options, Bitmap& out);
// bits 24 (colour) or 8 (grey). app1, when not empty, is written as the APP1
// segment right after SOI (an Exif block, see ExifStamp.h) in place of JFIF.
int encodeJpeg(const Bitmap& image, int bits, int factor, std::string_view app1, std::string& out);

}  // namespace lanterra::imaging
