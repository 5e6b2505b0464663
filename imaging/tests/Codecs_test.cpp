// Round trips through every format and depth, the readers' less common
// layouts, reduced-scale JPEG decoding, the quality factor and the Exif stamp.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <libexif/exif-data.h>
#include <png.h>

#include <cstring>
#include <map>
#include <set>

#include "imaging/BmpCodec.h"
#include "imaging/Image.h"
#include "imaging/JpegCodec.h"
#include "imaging/tests/TestImages.h"

namespace lanterra::imaging {
namespace {

using namespace testing;

// Describes one save-and-load case: the format and depth to save with, how the source picture is
// built, how closely the pixels must match and what depth the loader must report.
struct RoundTrip {
    const char* name;
    int format;
    int bits;
    int colours;     // 0: smooth gradient, else a flat picture of that many colours
    int maxDiff;     // largest channel difference allowed; -1: judge by PSNR
    int loadedBits;  // nominal depth after loading
};

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTripTest, PixelsSurviveSaveAndLoad) {
    const RoundTrip& c = GetParam();
    // Odd sizes exercise the row padding of every format.
    Image original = c.colours ? flatColourImage(37, 23, c.colours) : gradientImage(37, 23);
    // A quality factor of 2 is the lowest that the quality tests accept, so the JPEG case is
    // judged at its best fidelity.
    std::string bytes;
    ASSERT_EQ(original.SaveMemory(bytes, c.format, c.bits, 2), kOk);
    Image loaded;
    ASSERT_EQ(loaded.LoadMemory(bytes), kOk);
    EXPECT_EQ(loaded.Width(), 37);
    EXPECT_EQ(loaded.Height(), 23);
    EXPECT_EQ(loaded.BitsPerPixel(), c.loadedBits);
    // Lossless cases compare the largest channel difference. JPEG sets maxDiff to -1 and must
    // instead exceed 30 dB PSNR.
    if (c.maxDiff >= 0)
        EXPECT_LE(maxDifference(original.bitmap(), loaded.bitmap()), c.maxDiff);
    else
        EXPECT_GT(psnr(original.bitmap(), loaded.bitmap()), 30.0);
}

// bmp16 allows a difference of 8 because 16 bits split over three channels keep fewer than 8 bits
// each. Each palette case uses a flat picture with no more colours than its depth can index (2 for
// 1 bit, 16 for 4, 256 for 8), so it must come back exactly. The lambda names each instance after
// its case.
INSTANTIATE_TEST_SUITE_P(Formats, RoundTripTest,
                         ::testing::Values(RoundTrip{"bmp24", kFormatBmp, 24, 0, 0, 24},
                                           RoundTrip{"bmp32", kFormatBmp, 32, 0, 0, 32},
                                           RoundTrip{"bmp16", kFormatBmp, 16, 0, 8, 16},
                                           RoundTrip{"bmp8", kFormatBmp, 8, 256, 0, 8},
                                           RoundTrip{"bmp4", kFormatBmp, 4, 16, 0, 4},
                                           RoundTrip{"bmp1", kFormatBmp, 1, 2, 0, 1},
                                           RoundTrip{"bmpCode14", kFormatBmp14, 24, 0, 0, 24},
                                           RoundTrip{"bmpCode74", kFormatBmp74, 8, 100, 0, 8},
                                           RoundTrip{"png24", kFormatPng, 24, 0, 0, 24},
                                           RoundTrip{"png8", kFormatPng, 8, 256, 0, 8},
                                           RoundTrip{"gif8", kFormatGif, 8, 256, 0, 8},
                                           RoundTrip{"gif8few", kFormatGif, 8, 3, 0, 8},
                                           RoundTrip{"jpeg24", kFormatJpeg, 24, 0, -1, 24}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 64 × 48 gradient holds far more colours than a palette. Each palette format must cut it to at
// most `most` distinct colours, and the 8-bit formats must still stay above 28 dB.
TEST(Codecs, PaletteFormatsReduceManyColoursToTheirDepth) {
    Image original = gradientImage(64, 48);
    for (auto [format, bits, most] : {std::tuple{kFormatBmp, 1, 2},
                                      {kFormatBmp, 4, 16},
                                      {kFormatBmp, 8, 256},
                                      {kFormatPng, 8, 256},
                                      {kFormatGif, 8, 256}}) {
        SCOPED_TRACE(::testing::Message() << "format " << format << " bits " << bits);
        std::string bytes;
        ASSERT_EQ(original.SaveMemory(bytes, format, bits, 2), kOk);
        Image loaded;
        ASSERT_EQ(loaded.LoadMemory(bytes), kOk);
        std::set<uint32_t> colours;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                Bgr c = pixel(loaded, x, y);
                // Packs the three channels into one 24-bit key so that each distinct colour is
                // counted once.
                colours.insert(c.b | c.g << 8 | c.r << 16);
            }
        EXPECT_LE(static_cast<int>(colours.size()), most);
        // The 1-bit and 4-bit reductions are only counted; the test sets no fidelity bound for two
        // or sixteen colours.
        if (bits == 8) {
            EXPECT_GT(psnr(original.bitmap(), loaded.bitmap()), 28.0);
        }
    }
}

// Saving a JPEG at 8 bits gives a grey picture. It reloads at 8 bits, and every pixel sampled on a
// 7-pixel grid has equal red, green and blue.
TEST(Codecs, GreyJpegHoldsNoColour) {
    Image original = gradientImage(40, 30);
    std::string bytes;
    ASSERT_EQ(original.SaveMemory(bytes, kFormatJpeg, 8, 2), kOk);
    Image loaded;
    ASSERT_EQ(loaded.LoadMemory(bytes), kOk);
    EXPECT_EQ(loaded.BitsPerPixel(), 8);
    for (int y = 0; y < 30; y += 7)
        for (int x = 0; x < 40; x += 7) {
            Bgr c = pixel(loaded, x, y);
            EXPECT_EQ(c.r, c.g);
            EXPECT_EQ(c.g, c.b);
        }
}

// --- BMP layouts the writer never produces -----------------------------------

std::string le(uint32_t v, int bytes) {
    // Emits the lowest `bytes` bytes of v, least significant first, and drops any higher bytes;
    // for example, le(0x1234, 2) gives 0x34 then 0x12.
    std::string s;
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// Builds the 14-byte file header, an info header of infoSize bytes and the palette; the caller
// appends pixelBytes of pixel data. A size of 12 writes the core layout, with 16-bit width and
// height and no compression field. Any other size writes the 40-byte layout with compression and
// image size, and zeros for the resolution and colour-count fields.
std::string bmpHeader(int infoSize, int32_t width, int32_t height, int bits, uint32_t compression,
                      const std::string& palette, size_t pixelBytes) {
    std::string info = le(infoSize, 4);
    if (infoSize == 12) {
        info += le(width, 2) + le(height, 2) + le(1, 2) + le(bits, 2);
    } else {
        info += le(static_cast<uint32_t>(width), 4) + le(static_cast<uint32_t>(height), 4) +
                le(1, 2) + le(bits, 2) + le(compression, 4) +
                le(static_cast<uint32_t>(pixelBytes), 4) + le(0, 4) + le(0, 4) + le(0, 4) +
                le(0, 4);
    }
    // Pixel data starts right after the headers and the palette. For example, a 40-byte info
    // header with no palette puts the pixels at 54, and the file size is that offset plus
    // pixelBytes.
    const uint32_t offset = 14 + static_cast<uint32_t>(info.size() + palette.size());
    // After "BM" and the file size, one zero word fills both reserved 16-bit fields, and then
    // comes the pixel offset.
    return "BM" + le(offset + static_cast<uint32_t>(pixelBytes), 4) + le(0, 4) + le(offset, 4) +
           info + palette;
}

TEST(BmpReader, TopDownRowsKeepTheirOrder) {
    // 1 × 2, 24 bits, first stored row is the top one.
    std::string rows = std::string("\x00\x00\xFF", 3) + std::string(1, '\0') +
                       std::string("\xFF\x00\x00", 3) + std::string(1, '\0');
    // A height of -2 marks the rows as stored top first. Each one-pixel row is 3 bytes padded to a
    // multiple of 4, which is why a zero byte follows each row.
    std::string file = bmpHeader(40, 1, -2, 24, 0, "", rows.size()) + rows;
    Image img;
    ASSERT_EQ(img.LoadMemory(file), kOk);
    EXPECT_EQ(pixel(img, 0, 0), (Bgr{0, 0, 255}));  // red on top
    EXPECT_EQ(pixel(img, 0, 1), (Bgr{255, 0, 0}));
}

TEST(BmpReader, CoreHeaderWithThreeBytePalette) {
    // Palette entries in the core header are 3 bytes each, not the 4 used by the 40-byte header.
    // At 1 bit per pixel, the row byte holds pixels from its high bit down and is padded to 4
    // bytes.
    std::string palette = std::string("\x00\x00\x00", 3) + std::string("\x10\x20\x30", 3);
    std::string rows = std::string("\x40\0\0\0", 4);  // pixel 0 = index 0, pixel 1 = index 1
    std::string file = bmpHeader(12, 2, 1, 1, 0, palette, rows.size()) + rows;
    Image img;
    ASSERT_EQ(img.LoadMemory(file), kOk);
    EXPECT_EQ(img.BitsPerPixel(), 1);
    EXPECT_EQ(pixel(img, 0, 0), (Bgr{0, 0, 0}));
    EXPECT_EQ(pixel(img, 1, 0), (Bgr{0x10, 0x20, 0x30}));
}

TEST(BmpReader, Rle8RunsAbsoluteRunsAndDelta) {
    std::string palette;
    // Every entry has all three channels equal to its index, so the green channel of a decoded
    // pixel reads back the palette index.
    for (int i = 0; i < 256; ++i) palette += le(i * 0x010101u, 4);
    // Bottom line: run of 3 × index 9, absolute 1 2 3 (padded), end of line;
    // delta (1, 1) to x 1 of line 2, one pixel of 7, end of bitmap.
    std::string rle = std::string("\x03\x09", 2) + std::string("\x00\x03\x01\x02\x03\x00", 6) +
                      std::string("\x00\x00", 2) + std::string("\x00\x02\x01\x01", 4) +
                      std::string("\x01\x07", 2) + std::string("\x00\x01", 2);
    // Compression 1 selects RLE8. The picture is 6 × 3, so the first decoded line is image row 2
    // and the line reached by the delta is row 0. The middle row is never written and must read as
    // index 0.
    std::string file = bmpHeader(40, 6, 3, 8, 1, palette, rle.size()) + rle;
    Image img;
    ASSERT_EQ(img.LoadMemory(file), kOk);
    EXPECT_EQ(pixel(img, 0, 2).g, 9);  // bottom line
    EXPECT_EQ(pixel(img, 2, 2).g, 9);
    EXPECT_EQ(pixel(img, 3, 2).g, 1);
    EXPECT_EQ(pixel(img, 5, 2).g, 3);
    EXPECT_EQ(pixel(img, 0, 1).g, 0);  // skipped by the delta
    EXPECT_EQ(pixel(img, 1, 0).g, 7);  // top line
}

TEST(BmpReader, Bitfields565) {
    // Compression 3 selects bitfields. The red, green and blue masks sit where a palette would,
    // and they split each 16-bit pixel into 5, 6 and 5 bits.
    std::string masks = le(0xF800, 4) + le(0x07E0, 4) + le(0x001F, 4);
    std::string rows = le(0xF800, 2) + le(0x001F, 2);  // red, blue
    std::string file = bmpHeader(40, 2, 1, 16, 3, masks, rows.size()) + rows;
    Image img;
    ASSERT_EQ(img.LoadMemory(file), kOk);
    // A full 5-bit field must come out as 255, not 248, so the reader must scale the field to 8
    // bits rather than only shift it.
    EXPECT_EQ(pixel(img, 0, 0), (Bgr{0, 0, 255}));
    EXPECT_EQ(pixel(img, 1, 0), (Bgr{255, 0, 0}));
}

// --- PNG inputs the writer never produces ------------------------------------

TEST(PngReader, AlphaIsLaidOverWhite) {
    // libpng's simplified API writes a 2 × 1 RGBA picture to memory. The first call only reports
    // the size needed. The second call writes into a buffer of that size and stores the length it
    // used in size, which the string is then trimmed to.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = PNG_FORMAT_RGBA;
    const uint8_t rgba[8] = {255, 0, 0, 255, 0, 0, 0, 0};  // opaque red, transparent
    png_alloc_size_t size = 0;
    ASSERT_TRUE(png_image_write_get_memory_size(image, size, 0, rgba, 0, nullptr));
    std::string bytes(size, '\0');
    ASSERT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba, 0, nullptr));
    bytes.resize(size);
    Image img;
    // The loader keeps this file at 32 bits and lays it over white, so the transparent pixel,
    // though stored as black, reads back white.
    ASSERT_EQ(img.LoadMemory(bytes), kOk);
    EXPECT_EQ(img.BitsPerPixel(), 32);
    EXPECT_EQ(pixel(img, 0, 0), (Bgr{0, 0, 255}));
    EXPECT_EQ(pixel(img, 1, 0), (Bgr{255, 255, 255}));
}

// libpng write callback that appends each block to the std::string given as the io pointer to
// png_set_write_fn.
void appendPng(png_structp png, png_bytep data, png_size_t n) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), n);
}

TEST(PngReader, InterlacedGreyPicture) {
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, appendPng, nullptr);
    // Writes a 9 × 7, 8-bit grey picture with Adam7 interlacing. Given all rows, png_write_image
    // runs the interlace passes itself.
    png_set_IHDR(png, info, 9, 7, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> grey(9 * 7);
    std::vector<png_bytep> rows;
    for (int y = 0; y < 7; ++y) {
        // Every value x*20 + y is distinct and at most 166, so a pixel placed by the wrong pass
        // shows up as a mismatch at its own coordinates.
        for (int x = 0; x < 9; ++x) grey[y * 9 + x] = static_cast<uint8_t>(x * 20 + y);
        rows.push_back(grey.data() + y * 9);
    }
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);

    Image img;
    ASSERT_EQ(img.LoadMemory(bytes), kOk);
    EXPECT_EQ(img.BitsPerPixel(), 8);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(pixel(img, x, y).g, x * 20 + y) << x << "," << y;
}

// --- GIF inputs the writer never produces -------------------------------------

int appendGif(GifFileType* gif, const GifByteType* data, int n) {
    // giflib output function that appends to the std::string passed as user data to EGifOpen and
    // reports every byte as written.
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), n);
    return n;
}

TEST(GifReader, InterlacedFrameWithTransparencyOnALargerScreen) {
    // Screen 6 × 9, frame 4 × 8 at (1, 1), interlaced; index 3 is transparent.
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // Indices 0–3 map to black, red, green and blue. Index 3 is then made transparent through a
    // graphics control extension, which needs the GIF89 version set just below.
    ColorMapObject* map = GifMakeMapObject(4, colours);
    std::string bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, appendGif, &error);
    ASSERT_NE(gif, nullptr);
    EGifSetGifVersion(gif, true);
    // The screen is 6 × 9, with colour resolution 2 and background index 0.
    ASSERT_EQ(EGifPutScreenDesc(gif, 6, 9, 2, 0, map), GIF_OK);
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = 3;
    GifByteType ext[4];
    size_t extLength = EGifGCBToExtension(&gcb, ext);
    ASSERT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extLength), ext),
              GIF_OK);
    // The frame is 4 × 8 at (1, 1) with the interlace flag set, so EGifPutLine must receive rows
    // in interlace order.
    ASSERT_EQ(EGifPutImageDesc(gif, 1, 1, 4, 8, true, nullptr), GIF_OK);
    // Row y holds colour index y % 3 except the last column, which is transparent.
    for (int y : {0, 8, 4, 2, 6, 1, 3, 5, 7}) {
        // The list gives the four interlace passes (0, 8 / 4 / 2, 6 / 1, 3, 5, 7). Row 8 lies
        // outside an 8-row frame and is skipped, so each of rows 0–7 is written once.
        if (y >= 8) continue;
        GifPixelType line[4] = {GifPixelType(y % 3), GifPixelType(y % 3), GifPixelType(y % 3), 3};
        ASSERT_EQ(EGifPutLine(gif, line, 4), GIF_OK);
    }
    ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    GifFreeMapObject(map);

    Image img;
    ASSERT_EQ(img.LoadMemory(bytes), kOk);
    EXPECT_EQ(img.Width(), 6);
    EXPECT_EQ(img.Height(), 9);
    // expected follows y % 3 through the colour map in Bgr order: index 0 is black, index 1 is red
    // ({0,0,255}) and index 2 is green. Screen pixels outside the frame and transparent frame
    // pixels both read white.
    const Bgr white{255, 255, 255}, expected[3] = {{0, 0, 0}, {0, 0, 255}, {0, 255, 0}};
    EXPECT_EQ(pixel(img, 0, 0), white);  // outside the frame
    for (int y = 0; y < 8; ++y) {
        // Frame column 0 is screen column 1, and the transparent frame column 3 is screen column
        // 4. Frame row y is screen row y + 1.
        EXPECT_EQ(pixel(img, 1, y + 1), expected[y % 3]) << y;
        EXPECT_EQ(pixel(img, 4, y + 1), white) << y;  // transparent
    }
}

// --- JPEG: reduced decoding, quality factor, baseline -------------------------

TEST(JpegReader, ReducedScaleOnlyForTargetsAtMostHalfTheSource) {
    // The expected scales first require a target of at most half the source on each given side.
    // They then take the smallest of 1/8, 1/4 and 1/2 whose rounded-up size still covers the
    // target. For example, 1024 to 129 wide: an eighth is 128, one short, so the scale is 1/4. A
    // zero or negative side is free; with no target or no source size the scale stays 1/1.
    struct Case {
        int srcW, srcH, wantW, wantH;
        JpegScale scale;
    };
    const Case cases[] = {
        {1024, 768, 128, 96, {1, 8}},    // exactly an eighth
        {1024, 768, 129, 96, {1, 4}},    // one pixel more needs the next scale
        {1024, 768, 512, 384, {1, 2}},   // exactly half
        {1024, 768, 513, 384, {1, 1}},   // more than half: full size
        {1024, 768, 600, 450, {1, 1}},   // would be 5/8, which is slow
        {1001, 1001, 126, 126, {1, 8}},  // libjpeg rounds up: 1001/8 gives 126
        {1001, 1001, 127, 127, {1, 4}},
        {9000, 9000, 1024, 768, {1, 8}},  // a large photo sent to a projector
        {9000, 9000, 1400, 1050, {1, 4}},
        {1024, 768, 128, 0, {1, 8}},  // height free
        {1024, 768, 0, 400, {1, 1}},  // width free, height above half
        {1024, 768, 0, 0, {1, 1}},    // no target
        {1024, 768, -5, -5, {1, 1}},
        {0, 0, 10, 10, {1, 1}},  // no source size
        {3, 3, 1, 1, {1, 8}},    // 3/8 rounds up to one pixel
        {1, 1, 1, 1, {1, 1}},
    };
    for (const Case& c : cases) {
        // The failure message prints num and denom, so a failing case shows the scale that was
        // actually chosen.
        const JpegScale got = reducedJpegScale(c.srcW, c.srcH, c.wantW, c.wantH);
        EXPECT_EQ(got, c.scale) << c.srcW << "x" << c.srcH << " to " << c.wantW << "x" << c.wantH
                                << ": got " << got.num << "/" << got.denom;
    }
}

// Decoding through DecodeOptions gives the scaled size. It may exceed the target (129 × 96 gives
// 256 × 192) but never goes below an eighth (80 × 60 still gives 128 × 96). OriginalWidth and
// OriginalHeight keep the full size. A target wider than the source, such as 2000 × 10, decodes at
// full size.
TEST(JpegReader, ThumbnailHintDecodesAtTheSmallestScaleThatCovers) {
    Image big = gradientImage(1024, 768);
    std::string bytes;
    ASSERT_EQ(big.SaveMemory(bytes, kFormatJpeg, 24, 10), kOk);
    struct Case {
        int wantW, wantH, gotW, gotH;
    };
    for (Case c : {Case{128, 96, 128, 96}, Case{129, 96, 256, 192}, Case{200, 150, 256, 192},
                   Case{80, 60, 128, 96}, Case{512, 384, 512, 384}, Case{600, 450, 1024, 768},
                   Case{0, 0, 1024, 768}, Case{2000, 10, 1024, 768}}) {
        DecodeOptions hint;
        hint.wantWidth = c.wantW;
        hint.wantHeight = c.wantH;
        Image img;
        ASSERT_EQ(img.LoadMemory(bytes, 0, 0, 1, hint), kOk);
        EXPECT_EQ(img.Width(), c.gotW) << c.wantW << "x" << c.wantH;
        EXPECT_EQ(img.Height(), c.gotH);
        EXPECT_EQ(img.OriginalWidth(), 1024);
        EXPECT_EQ(img.OriginalHeight(), 768);
    }
}

TEST(JpegReader, ReducedDecodeNeverFallsShortOfTheTarget) {
    // An odd size, where libjpeg's rounding of the scaled size matters.
    Image odd = gradientImage(1001, 777);
    std::string bytes;
    ASSERT_EQ(odd.SaveMemory(bytes, kFormatJpeg, 24, 10), kOk);
    for (int wantW : {1, 100, 125, 126, 127, 250, 251, 252, 500, 501}) {
        // wantH keeps the source aspect ratio, truncated; for example, 126 × 777 / 1001 gives 97.
        const int wantH = wantW * 777 / 1001;
        DecodeOptions hint;
        hint.wantWidth = wantW;
        hint.wantHeight = wantH;
        Image img;
        ASSERT_EQ(img.LoadMemory(bytes, 0, 0, 1, hint), kOk);
        EXPECT_GE(img.Width(), wantW);
        EXPECT_GE(img.Height(), wantH);
        // The upper bound checks that no smaller scale would also have covered. A result wider
        // than 2 × wantW + 1 would mean that the next scale, about half as wide, still reached
        // wantW. The exception is a result already at the eighth-scale width, (1001 + 7) / 8 =
        // 126.
        EXPECT_LE(img.Width(), std::max(2 * wantW + 1, (1001 + 7) / 8))
            << "a smaller scale was possible for " << wantW;
    }
}

// Maps the control's factor, where larger means smaller files, onto IJG quality: 2 gives 95, 10
// gives 75, 20 gives 50 and 255 gives 3. Out-of-range factors are clamped here (0 maps like 2,
// 1000 like 255), although saving refuses them.
TEST(JpegQuality, FactorMapsToIjgQuality) {
    struct Case {
        int factor, quality;
    };
    for (Case c : {Case{2, 95},
                   {3, 92},
                   {10, 75},
                   {20, 50},
                   {21, 47},
                   {45, 22},
                   {100, 10},
                   {255, 3},
                   {0, 95},
                   {1000, 3}}) {
        EXPECT_EQ(jpegQualityForFactor(c.factor), c.quality) << "factor " << c.factor;
    }
    // Across the whole accepted range, a larger factor never raises the quality.
    for (int f = kMinQualityFactor; f < kMaxQualityFactor; ++f)
        ASSERT_GE(jpegQualityForFactor(f), jpegQualityForFactor(f + 1)) << f;
}

TEST(JpegQuality, LargerFactorGivesSmallerFilesAndLowerFidelity) {
    Image img = gradientImage(160, 120);
    for (int y = 0; y < 120; y += 9)  // some edges, so the tables matter
        for (int x = 0; x < 160; ++x) setPixel(img, x, y, {0, 0, 0});
    // Starting from no bound, each larger factor must shrink the file and lower the PSNR against
    // the original.
    size_t lastSize = SIZE_MAX;
    double lastPsnr = 1e9;
    for (int factor : {2, 10, 45, 255}) {
        std::string bytes;
        ASSERT_EQ(img.SaveMemory(bytes, kFormatJpeg, 24, factor), kOk);
        Image back;
        ASSERT_EQ(back.LoadMemory(bytes), kOk);
        double p = psnr(img.bitmap(), back.bitmap());
        EXPECT_LT(bytes.size(), lastSize) << factor;
        EXPECT_LT(p, lastPsnr) << factor;
        lastSize = bytes.size();
        lastPsnr = p;
    }
}

// Factors 1 and 256 lie just outside the accepted range. JPEG at 16 bits is refused even with a
// valid factor.
TEST(JpegQuality, OutOfRangeFactorIsRefused) {
    Image img = gradientImage(8, 8);
    std::string bytes;
    EXPECT_EQ(img.SaveMemory(bytes, kFormatJpeg, 24, 1), kErrBadArgument);
    EXPECT_EQ(img.SaveMemory(bytes, kFormatJpeg, 24, 256), kErrBadArgument);
    EXPECT_EQ(img.SaveMemory(bytes, kFormatJpeg, 16, 2), kErrBadArgument);
}

// Start-of-frame marker types in a JPEG stream (skipping entropy data).
std::vector<int> frameMarkers(const std::string& j) {
    // Walks the marker segments from just after the two-byte SOI. Each big-endian length counts
    // its own two bytes, hence the step of 2 + len. The walk stops at a non-marker byte or at
    // start of scan. C0–CF are kept except C4, C8 and CC, which are Huffman tables, a reserved
    // code and arithmetic conditioning rather than frames.
    std::vector<int> found;
    size_t i = 2;
    while (i + 4 <= j.size()) {
        if (static_cast<uint8_t>(j[i]) != 0xFF) break;
        int marker = static_cast<uint8_t>(j[i + 1]);
        if (marker == 0xDA) break;  // start of scan: headers are over
        size_t len = (static_cast<uint8_t>(j[i + 2]) << 8) | static_cast<uint8_t>(j[i + 3]);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            found.push_back(marker);
        i += 2 + len;
    }
    return found;
}

TEST(JpegWriter, AlwaysBaseline) {
    Image img = gradientImage(64, 48);
    for (int factor : {2, 45, 255}) {
        std::string bytes;
        ASSERT_EQ(img.SaveMemory(bytes, kFormatJpeg, 24, factor), kOk);
        // Every factor must give exactly one frame marker, C0 (baseline sequential), and no
        // progressive or extended frame.
        EXPECT_EQ(frameMarkers(bytes), std::vector<int>{0xC0}) << factor;
    }
}

// --- Exif thumbnail stamp ----------------------------------------------------

// Little-endian TIFF reading, enough to walk IFD0 to IFD1.
uint32_t tiffU16(const std::string& t, size_t at) {
    // Reads 16 bits little-endian, so the test depends on the stamp's TIFF using Intel byte order.
    // at() throws rather than reading past the string.
    return uint8_t(t.at(at)) | uint8_t(t.at(at + 1)) << 8;
}
uint32_t tiffU32(const std::string& t, size_t at) {
    return tiffU16(t, at) | tiffU16(t, at + 2) << 16;
}
uint32_t nextIfd(const std::string& t, uint32_t ifd) {
    // An IFD is a 16-bit entry count, 12 bytes per entry, then the 32-bit offset of the next IFD.
    // Read from IFD0, this gives IFD1.
    return tiffU32(t, ifd + 2 + 12 * tiffU16(t, ifd));
}
// Maps each tag to the value field at entry offset 8. Type 3 (SHORT) keeps its value in the first
// two bytes; other types are read as 32 bits. All offsets are relative to the TIFF header.
std::map<int, uint32_t> ifdTags(const std::string& t, uint32_t ifd) {
    std::map<int, uint32_t> tags;
    for (uint32_t i = 0, n = tiffU16(t, ifd); i < n; ++i) {
        size_t e = ifd + 2 + 12 * i;
        int type = static_cast<int>(tiffU16(t, e + 2));
        tags[static_cast<int>(tiffU16(t, e))] = type == 3 ? tiffU16(t, e + 8) : tiffU32(t, e + 8);
    }
    return tags;
}

TEST(ExifStamp, ThumbnailIsInIfd1WhereViewersLook) {
    // Left half red, right half blue, so the stamp's content can be checked.
    Image img;
    // Bgr {0, 0, 255} is red, so the whole picture starts red and the loop paints the right half
    // blue.
    ASSERT_EQ(img.CreateBitmap(1024, 768, 24, {0, 0, 255}), kOk);
    for (int y = 0; y < 768; ++y)
        for (int x = 512; x < 1024; ++x) setPixel(img, x, y, {255, 0, 0});
    std::string bytes;
    // The arguments after the factor of 10 describe the stamp: 24 bits at 160 × 120.
    ASSERT_EQ(img.SaveWithStampMemory(bytes, kFormatJpeg, 24, 10, 24, 160, 120), kOk);

    // APP1 right after SOI.
    ASSERT_GT(bytes.size(), 12u);
    // The APP1 length occupies bytes 4 and 5, followed by the six-byte Exif identifier, so the
    // TIFF header begins at 12.
    EXPECT_EQ(static_cast<uint8_t>(bytes[2]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(bytes[3]), 0xE1);
    EXPECT_EQ(bytes.substr(6, 6), std::string("Exif\0\0", 6));

    // The IFD1 tags as a reader that walks the TIFF structure finds them.
    const size_t app1Length = (uint8_t(bytes[4]) << 8) | uint8_t(bytes[5]);
    // The APP1 length counts its own two bytes and the six identifier bytes, so the TIFF block is
    // app1Length − 8 bytes.
    const std::string tiff = bytes.substr(12, app1Length - 8);
    // Offset 4 of the TIFF header holds the IFD0 offset, and nextIfd steps from IFD0 to IFD1,
    // where the thumbnail is described.
    const std::map<int, uint32_t> ifd1 = ifdTags(tiff, nextIfd(tiff, tiffU32(tiff, 4)));
    // 0x0201 and 0x0202 hold the thumbnail's offset and byte count, and Compression (0x0103) set
    // to 6 marks it as JPEG.
    ASSERT_TRUE(ifd1.count(0x0201) && ifd1.count(0x0202));
    EXPECT_EQ(ifd1.at(0x0103), 6u);  // JPEG compression
    const std::string thumbnailBytes = tiff.substr(ifd1.at(0x0201), ifd1.at(0x0202));

    // libexif parses the whole JPEG and holds the thumbnail it found in data and size. That
    // thumbnail must equal the bytes located by walking IFD1.
    ExifData* ed = exif_data_new_from_data(reinterpret_cast<const unsigned char*>(bytes.data()),
                                           static_cast<unsigned>(bytes.size()));
    ASSERT_NE(ed, nullptr);
    ASSERT_NE(ed->data, nullptr);
    std::string thumbnail(reinterpret_cast<const char*>(ed->data), ed->size);
    exif_data_unref(ed);
    EXPECT_EQ(thumbnail, thumbnailBytes);

    Image stamp;
    ASSERT_EQ(stamp.LoadMemory(thumbnail), kOk);
    EXPECT_EQ(stamp.Width(), 160);
    EXPECT_EQ(stamp.Height(), 120);
    // Sampling well inside each half avoids the blended seam at x 80.
    Bgr left = pixel(stamp, 20, 60), right = pixel(stamp, 140, 60);
    EXPECT_GT(left.r, 200);
    EXPECT_LT(left.b, 60);
    EXPECT_GT(right.b, 200);
    EXPECT_LT(right.r, 60);

    // The main picture is still whole.
    Image main;
    ASSERT_EQ(main.LoadMemory(bytes), kOk);
    EXPECT_EQ(main.Width(), 1024);
    EXPECT_EQ(main.Height(), 768);
}

// A stamp depth of 8 gives a grey thumbnail, which GetFileInfo reports as 8 bits. Stamps are
// refused for PNG and for a zero stamp width.
TEST(ExifStamp, GreyStampAndOtherFormatsRefused) {
    Image img = gradientImage(640, 480);
    std::string bytes;
    ASSERT_EQ(img.SaveWithStampMemory(bytes, kFormatJpeg, 24, 2, 8, 160, 120), kOk);
    ExifData* ed = exif_data_new_from_data(reinterpret_cast<const unsigned char*>(bytes.data()),
                                           static_cast<unsigned>(bytes.size()));
    ASSERT_NE(ed, nullptr);
    ASSERT_NE(ed->data, nullptr);
    ImageInfo info;
    EXPECT_EQ(
        GetFileInfo(std::string_view(reinterpret_cast<const char*>(ed->data), ed->size), info),
        kOk);
    EXPECT_EQ(info.bits, 8);
    exif_data_unref(ed);

    EXPECT_EQ(img.SaveWithStampMemory(bytes, kFormatPng, 24, 2, 24, 160, 120), kErrBadArgument);
    EXPECT_EQ(img.SaveWithStampMemory(bytes, kFormatJpeg, 24, 2, 24, 0, 120), kErrBadArgument);
}

// The APP1 length field is 16 bits, so the whole segment must stay under 64 KB. Even for
// pseudo-random pixels at factor 2 and a 640 × 480 request, the writer must still store a
// thumbnail.
TEST(ExifStamp, NoisyPictureStillGetsAStampThatFitsOneSegment) {
    // Noise compresses badly; at quality 2 a 640 × 480 stamp would overflow APP1.
    Image img;
    ASSERT_EQ(img.CreateBitmap(1280, 960), kOk);
    uint32_t seed = 1;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x) {
            // A linear congruential generator with a fixed seed gives the same noise on every run.
            seed = seed * 1664525u + 1013904223u;
            setPixel(img, x, y, {uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8)});
        }
    std::string bytes;
    ASSERT_EQ(img.SaveWithStampMemory(bytes, kFormatJpeg, 24, 2, 24, 640, 480), kOk);
    ExifData* ed = exif_data_new_from_data(reinterpret_cast<const unsigned char*>(bytes.data()),
                                           static_cast<unsigned>(bytes.size()));
    ASSERT_NE(ed, nullptr);
    EXPECT_NE(ed->data, nullptr);
    exif_data_unref(ed);
}

// --- Header information --------------------------------------------------------

TEST(FileInfo, EachFormatReportsCodeSizeAndDepth) {
    // GetFileInfo must report the format, size and depth of each saved 33 × 17 picture; a 4-bit
    // BMP reports 4.
    Image img = flatColourImage(33, 17, 5);
    struct Case {
        int format, bits, infoBits;
    };
    for (Case c :
         {Case{kFormatBmp, 4, 4}, {kFormatJpeg, 24, 24}, {kFormatPng, 8, 8}, {kFormatGif, 8, 8}}) {
        std::string bytes;
        ASSERT_EQ(img.SaveMemory(bytes, c.format, c.bits, 2), kOk);
        ImageInfo info;
        ASSERT_EQ(GetFileInfo(std::string_view(bytes), info), kOk);
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.width, 33);
        EXPECT_EQ(info.height, 17);
        EXPECT_EQ(info.bits, c.infoBits);
    }
}

}  // namespace
}  // namespace lanterra::imaging
