// Resampling keeps flat colour flat and ramps monotone; painting at fractions of
// a pixel weights by area and clips.
#include "imaging/Raster.h"

#include <gtest/gtest.h>

#include "imaging/Image.h"
#include "imaging/tests/TestImages.h"

namespace lanterra::imaging {
namespace {

using namespace testing;

// Both resize modes must return the exact colour when shrinking, enlarging, using ratios that do
// not divide evenly, extreme aspect ratios, 1×1 up and anything down to 1×1.
TEST(Resize, SolidColourStaysSolid) {
    const Bgr colour{12, 200, 77};
    struct Case {
        int fromW, fromH, toW, toH;
    };
    for (Case c : {Case{1024, 768, 128, 96},
                   {640, 480, 80, 60},
                   {100, 100, 333, 17},
                   {3, 2, 160, 120},
                   {1023, 767, 160, 120},
                   {4001, 9, 50, 2},
                   {1, 1, 5, 5},
                   {1000, 10, 1, 1}}) {
        for (int flags : {kResizeResample, kResizeNearest}) {
            Image img = solidImage(c.fromW, c.fromH, colour);
            ASSERT_EQ(img.Size(c.toW, c.toH, flags), kOk);
            ASSERT_EQ(img.Width(), c.toW);
            ASSERT_EQ(img.Height(), c.toH);
            for (int y = 0; y < c.toH; ++y)
                for (int x = 0; x < c.toW; ++x)
                    ASSERT_EQ(pixel(img, x, y), colour)
                        << c.toW << "x" << c.toH << " at " << x << "," << y;
        }
    }
}

// Blue rises and red falls with x across 0 to 255. After the resize, no neighbouring pair may
// reverse that order, so the filter must not overshoot.
TEST(Resize, RampStaysMonotone) {
    for (int toW : {37, 128, 500}) {
        Image img;
        ASSERT_EQ(img.CreateBitmap(256, 4), kOk);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 256; ++x)
                setPixel(img, x, y, {uint8_t(x), uint8_t(x), uint8_t(255 - x)});
        // Uses the default flags, with the height changed too.
        ASSERT_EQ(img.Size(toW, 3), kOk);
        for (int x = 1; x < toW; ++x) {
            EXPECT_GE(pixel(img, x, 1).b, pixel(img, x - 1, 1).b) << toW << " at " << x;
            EXPECT_LE(pixel(img, x, 1).r, pixel(img, x - 1, 1).r) << toW << " at " << x;
        }
        // The ends keep the ends of the ramp.
        EXPECT_LE(pixel(img, 0, 0).b, 8);
        EXPECT_GE(pixel(img, toW - 1, 0).b, 247);
    }
}

// A slide shrunk to its stamp: fine detail averages out rather than beating,
// and an edge stays where it was.
TEST(Resize, LargeReductionAveragesDetailAndKeepsEdges) {
    // A one-pixel checkerboard shrunk 6.4 times: each output pixel must average near 128, whereas
    // point sampling would give bands of 0 and 255.
    Image checker;
    ASSERT_EQ(checker.CreateBitmap(1024, 768), kOk);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            const uint8_t v = (x + y) % 2 ? 255 : 0;
            setPixel(checker, x, y, {v, v, v});
        }
    ASSERT_EQ(checker.Size(160, 120), kOk);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) ASSERT_NEAR(pixel(checker, x, y).g, 128, 2) << x << "," << y;

    // At a scale of 160/1024 the edge at x = 512 lands at 80.0, so columns up to 78 stay black and
    // from 81 white. Columns 79 and 80 share the blur, summing to about one full white.
    Image split;
    ASSERT_EQ(split.CreateBitmap(1024, 768), kOk);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            setPixel(split, x, y, x < 512 ? Bgr{0, 0, 0} : Bgr{255, 255, 255});
    ASSERT_EQ(split.Size(160, 120), kOk);
    for (int y : {0, 60, 119}) {
        EXPECT_LE(pixel(split, 78, y).g, 8) << y;
        EXPECT_GE(pixel(split, 81, y).g, 247) << y;
        EXPECT_NEAR(pixel(split, 79, y).g + pixel(split, 80, y).g, 255, 16) << y;
    }
}

// Saving as 4-bit BMP and reloading gives a nominal depth of 4, which the resize must keep.
TEST(Resize, KeepsNominalDepthAndRefusesBadSizes) {
    Image img = flatColourImage(20, 20, 4);
    std::string bmp;
    ASSERT_EQ(img.SaveMemory(bmp, kFormatBmp, 4, 2), kOk);
    ASSERT_EQ(img.LoadMemory(bmp), kOk);
    ASSERT_EQ(img.Size(10, 10), kOk);
    EXPECT_EQ(img.BitsPerPixel(), 4);
    EXPECT_EQ(img.Size(0, 10), kErrBadArgument);
    // A flags value of 7 counts as a bad argument.
    EXPECT_EQ(img.Size(10, 10, 7), kErrBadArgument);
    EXPECT_EQ(img.Size(20000, 10), kErrTooLarge);
    EXPECT_EQ(img.Width(), 10);  // failures leave the picture
    Image none;
    EXPECT_EQ(none.Size(10, 10), kErrNoBitmap);
}

// A 20×10 black page and a 4×3 thumbnail of solid kFore. Each test paints onto its own copies.
class PaintTest : public ::testing::Test {
  protected:
    static constexpr Bgr kBack{0, 0, 0};
    static constexpr Bgr kFore{200, 100, 40};
    Image page = solidImage(20, 10, kBack);
    Image thumb = solidImage(4, 3, kFore);
};

TEST_F(PaintTest, WholeOffsetsCopyExactly) {
    const Image pattern = gradientImage(4, 3);
    // Inside, and cut off at each edge and corner.
    for (auto [ox, oy] : {std::pair{5, 2}, {0, 0}, {-2, -1}, {18, 8}, {17, -2}, {-3, 8}}) {
        Image target = solidImage(20, 10, kBack);
        ASSERT_EQ(target.Paint(pattern, ox, oy), kOk);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                bool inside = x >= ox && x < ox + 4 && y >= oy && y < oy + 3;
                ASSERT_EQ(pixel(target, x, y), inside ? pixel(pattern, x - ox, y - oy) : kBack)
                    << "at " << ox << "," << oy << " pixel " << x << "," << y;
            }
    }
}

TEST_F(PaintTest, HalfPixelOffsetBlendsTheBorderByArea) {
    // The thumbnail spans x 5.5 to 9.5, so columns 5 and 9 are half covered (200 × 0.5 = 100).
    // Rows 2 to 4 are fully covered, and rows 1 and 5 stay background.
    ASSERT_EQ(page.Paint(thumb, 5.5, 2.0), kOk);
    EXPECT_EQ(pixel(page, 5, 3), (Bgr{100, 50, 20}));  // half covered
    EXPECT_EQ(pixel(page, 6, 3), kFore);
    EXPECT_EQ(pixel(page, 8, 3), kFore);
    EXPECT_EQ(pixel(page, 9, 3), (Bgr{100, 50, 20}));
    EXPECT_EQ(pixel(page, 10, 3), kBack);
    EXPECT_EQ(pixel(page, 6, 1), kBack);
    EXPECT_EQ(pixel(page, 6, 5), kBack);
}

TEST_F(PaintTest, CornersTakeTheProductOfBothFractions) {
    // The coverages 0.375 and 0.125 give 37.5 and 12.5 in green, which the expected values round
    // up to 38 and 13.
    ASSERT_EQ(page.Paint(thumb, 5.25, 2.5), kOk);
    // Top left corner pixel: covered 0.75 across × 0.5 down.
    EXPECT_EQ(pixel(page, 5, 2), (Bgr{75, 38, 15}));
    // Bottom right corner pixel (9, 5): 0.25 × 0.5.
    EXPECT_EQ(pixel(page, 9, 5), (Bgr{25, 13, 5}));
}

// Total blue must equal full coverage of 12 pixels × 200 = 2400, whatever the offset. Only the
// separate rounding of each border pixel may shift it.
TEST_F(PaintTest, FractionalPaintKeepsTheAmountOfColour) {
    for (auto [x, y] : {std::pair{3.3, 1.7}, {0.01, 0.99}, {7.5, 4.5}}) {
        Image p = solidImage(20, 10, kBack);
        ASSERT_EQ(p.Paint(thumb, x, y), kOk);
        long total = 0;
        for (int yy = 0; yy < 10; ++yy)
            for (int xx = 0; xx < 20; ++xx) total += pixel(p, xx, yy).b;
        EXPECT_NEAR(total, 4 * 3 * 200, 16) << x << "," << y;  // rounding per pixel only
    }
}

TEST_F(PaintTest, ClipsAtEveryEdge) {
    // Spanning x from -2.5 to 1.5 and y from -1 to 2, this leaves (0, 0) fully covered and column
    // 1 half covered.
    ASSERT_EQ(page.Paint(thumb, -2.5, -1.0), kOk);
    EXPECT_EQ(pixel(page, 0, 0), kFore);
    EXPECT_EQ(pixel(page, 1, 1), (Bgr{100, 50, 20}));
    EXPECT_EQ(pixel(page, 2, 0), kBack);
    ASSERT_EQ(page.Paint(thumb, 18.0, 8.0), kOk);
    EXPECT_EQ(pixel(page, 19, 9), kFore);
    // Painting entirely off the page is not an error.
    EXPECT_EQ(page.Paint(thumb, 100.0, 100.0), kOk);
    EXPECT_EQ(page.Paint(thumb, -100.0, 0.0), kOk);
    EXPECT_EQ(page.Paint(thumb, std::nan(""), 0.0), kErrBadArgument);
    Image none;
    EXPECT_EQ(page.Paint(none, 0, 0), kErrNoBitmap);
    EXPECT_EQ(none.Paint(thumb, 0, 0), kErrNoBitmap);
}

// Painting an image onto itself must give what painting an independent copy gives, so the overlap
// must not feed back pixels that were already written.
TEST_F(PaintTest, OntoItself) {
    Image pattern = gradientImage(8, 8);
    Image expected = pattern;
    ASSERT_EQ(expected.Paint(Image(pattern), 2, 2), kOk);
    ASSERT_EQ(pattern.Paint(pattern, 2, 2), kOk);
    EXPECT_TRUE(samePixels(pattern.bitmap(), expected.bitmap()));
}

}  // namespace
}  // namespace lanterra::imaging
