// The palette reducers: the built-in median cut and the libimagequant one
// installed through the port.
#include "imaging/Quantizer.h"

#include <gtest/gtest.h>

#include <set>

#include "imaging/LiqQuantizer.h"
#include "imaging/tests/TestImages.h"

namespace lanterra::imaging {
namespace {

using namespace testing;

// Averages the absolute difference per channel between each pixel and the palette entry its index
// picks, so the result lies between 0 and 255. For example, a 2×1 image whose channels are each
// off by 3 gives 18 / (3 × 2) = 3.
double meanError(const Bitmap& image, const std::vector<Bgr>& palette,
                 const std::vector<uint8_t>& indices) {
    double sum = 0;
    size_t i = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x, ++i) {
            // Indices are read in the same row-major order as the loops, and palette.at throws if
            // an index points past the palette.
            Bgr a = image.at(x, y), b = palette.at(indices[i]);
            sum += std::abs(a.b - b.b) + std::abs(a.g - b.g) + std::abs(a.r - b.r);
        }
    return sum / (3.0 * i);
}

// Pairs a name with a factory, so that each parameterised test builds its own reducer.
struct Reducer {
    const char* name;
    std::shared_ptr<Quantizer> (*make)();
};

class ReducerTest : public ::testing::TestWithParam<Reducer> {};

// The allowed mean error tightens as the colour count grows: up to 60 with 2 colours, under 20
// with 16 and under 6 with 256.
TEST_P(ReducerTest, StaysWithinTheColourCountAndCloseToTheImage) {
    auto q = GetParam().make();
    Image img = gradientImage(120, 90);
    for (auto [colours, bound] : {std::pair{2, 60.0}, {16, 20.0}, {256, 6.0}}) {
        std::vector<Bgr> palette;
        std::vector<uint8_t> indices;
        ASSERT_EQ(q->quantize(img.bitmap(), colours, palette, indices), kOk);
        // The palette may come out smaller than asked for, but never larger.
        EXPECT_LE(static_cast<int>(palette.size()), colours);
        ASSERT_EQ(indices.size(), 120u * 90u);
        // Each index must point into the palette, or meanError would throw instead of measuring.
        for (uint8_t i : indices) ASSERT_LT(i, palette.size());
        EXPECT_LT(meanError(img.bitmap(), palette, indices), bound) << colours;
    }
}

// Counts outside 2 to 256 and an empty Bitmap are refused before any work is done.
TEST_P(ReducerTest, RefusesBadCounts) {
    auto q = GetParam().make();
    Image img = gradientImage(4, 4);
    std::vector<Bgr> palette;
    std::vector<uint8_t> indices;
    EXPECT_EQ(q->quantize(img.bitmap(), 1, palette, indices), kErrBadArgument);
    EXPECT_EQ(q->quantize(img.bitmap(), 257, palette, indices), kErrBadArgument);
    EXPECT_EQ(q->quantize(Bitmap{}, 16, palette, indices), kErrNoBitmap);
}

// The third argument names each instance after Reducer::name.
INSTANTIATE_TEST_SUITE_P(Both, ReducerTest,
                         ::testing::Values(Reducer{"medianCut", makeMedianCutQuantizer},
                                           Reducer{"libimagequant", makeLiqQuantizer}),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts how often the port is asked.
class CountingQuantizer : public Quantizer {
  public:
    int calls = 0;
    // Hands the work to a fresh median-cut reducer on every call, so saves behave as with the
    // built-in reducer while the calls are counted.
    int quantize(const Bitmap& image, int maxColours, std::vector<Bgr>& palette,
                 std::vector<uint8_t>& indices) override {
        ++calls;
        return makeMedianCutQuantizer()->quantize(image, maxColours, palette, indices);
    }
};

// Restores the previously installed reducer at the end, so later tests keep theirs.
TEST(QuantizerPort, ExactColoursNeedNoReducerAndOthersUseTheInstalledOne) {
    auto counting = std::make_shared<CountingQuantizer>();
    auto previous = setQuantizer(counting);
    std::string bytes;
    // Two hundred distinct colours fit an 8-bit palette, so no reducer is asked.
    EXPECT_EQ(flatColourImage(30, 30, 200).SaveMemory(bytes, kFormatGif, 8, 2), kOk);
    EXPECT_EQ(counting->calls, 0);
    // The 30×30 gradient has about 900 distinct colours, so the installed reducer runs exactly
    // once.
    EXPECT_EQ(gradientImage(30, 30).SaveMemory(bytes, kFormatGif, 8, 2), kOk);
    EXPECT_EQ(counting->calls, 1);
    // With no reducer installed the save still succeeds, and the count stays at 1.
    setQuantizer(nullptr);
    EXPECT_EQ(gradientImage(30, 30).SaveMemory(bytes, kFormatGif, 8, 2), kOk);
    EXPECT_EQ(counting->calls, 1);
    setQuantizer(previous);
}

// Saves through every palette depth the formats offer (1- and 4-bit BMP, 8-bit PNG and GIF), then
// reloads each to check that the result is readable.
TEST(QuantizerPort, LiqReducerWritesEveryPaletteFormat) {
    auto previous = setQuantizer(makeLiqQuantizer());
    Image img = gradientImage(50, 40);
    for (auto [format, bits] :
         {std::pair{kFormatBmp, 1}, {kFormatBmp, 4}, {kFormatPng, 8}, {kFormatGif, 8}}) {
        std::string bytes;
        ASSERT_EQ(img.SaveMemory(bytes, format, bits, 2), kOk);
        Image back;
        ASSERT_EQ(back.LoadMemory(bytes), kOk);
        EXPECT_EQ(back.Width(), 50);
    }
    setQuantizer(previous);
}

}  // namespace
}  // namespace lanterra::imaging
