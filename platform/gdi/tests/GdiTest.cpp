/*
 * Exercises the drawing-context library through its public calls: handle lifetime and argument
 * checks, caller-owned pixel buffers, logical-to-device mapping, saved state, clipping, shape and
 * line rasterisation, raster operations, brushes, device-independent bitmaps and text. Most
 * drawing tests use the Canvas fixture, which gives each test a fresh 100 x 100 white context with
 * a red solid brush and a blue pen, so a colour read back with at() tells brush fill, pen outline
 * and untouched background apart. Table-driven tests loop over case structs under SCOPED_TRACE so
 * a failure names its case. TextCanvas extends Canvas with a selected font and measures the ink
 * bounds of drawn text.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/tests/WmfWriter.h"

namespace lanterra::gdi {
namespace {

using testing::WmfWriter;

constexpr ColorRef kWhite = rgb(255, 255, 255);
// Compared directly against at(), which returns rgb(0, 0, 0) for a black pixel, so these tests
// rely on rgb packing zero channels to 0.
constexpr ColorRef kBlack = 0;
constexpr ColorRef kRed = rgb(255, 0, 0);
constexpr ColorRef kBlue = rgb(0, 0, 255);

// A 100 x 100 white bitmap context with a red brush and a 1-pixel blue pen.
class Canvas : public ::testing::Test {
  protected:
    // ASSERT_NE stops the test before any drawing if the context could not be made; WHITENESS then
    // paints the whole bitmap so count() starts from 10000 white pixels.
    void SetUp() override {
        dc = CreateBitmapDC(100, 100);
        ASSERT_NE(dc, 0u);
        PatBlt(dc, 0, 0, 100, 100, WHITENESS);
        SelectBrush(dc, Brush{BS_SOLID, kRed, 0, {}});
        SelectPen(dc, Pen{PS_SOLID, 0, kBlue});
    }
    void TearDown() override { DeleteDC(dc); }
    // Device pixel regardless of the mapping.
    ColorRef at(int x, int y) {
        // Reads the raw buffer, so mapping mode, clip and pen are bypassed; it assumes 32 bits per
        // pixel holding 0x00RRGGBB in a native word, and v.stride is in bytes, hence the byte
        // offset before the cast. Example: p = 0x00FF0000 gives rgb(255, 0, 0).
        const PixelView v = GetDCPixels(dc);
        const auto* row = reinterpret_cast<const std::uint32_t*>(v.data + y * v.stride);
        const std::uint32_t p = row[x];
        return rgb((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    int count(ColorRef color) {
        // Scans all 100 x 100 pixels through at(), so the fixture's size is written into the loop
        // bounds.
        int n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) n += at(x, y) == color;
        return n;
    }
    // 0 is the value IsDC refuses, so an unset handle is never a live context.
    HDC dc = 0;
};

// The freed slot is reused, yet first and second differ, so an old handle stays invalid after
// reuse; every call with it must fail instead of reaching the new context.
TEST(Handles, StaleAndForeignHandlesAreRefused) {
    const HDC first = CreateBitmapDC(4, 4);
    ASSERT_TRUE(IsDC(first));
    ASSERT_TRUE(DeleteDC(first));
    const HDC second = CreateBitmapDC(4, 4);  // reuses the freed slot
    EXPECT_NE(first, second);
    EXPECT_FALSE(IsDC(first));
    EXPECT_FALSE(Rectangle(first, 0, 0, 2, 2));
    EXPECT_FALSE(DeleteDC(first));
    EXPECT_TRUE(IsDC(second));
    EXPECT_FALSE(IsDC(0));
    // An all-ones handle must also be refused.
    EXPECT_FALSE(IsDC(~HDC(0)));
    EXPECT_TRUE(DeleteDC(second));
}

TEST(Handles, CreationChecksItsArguments) {
    // 256 bytes fit an 8 x 8 image at 32 bpp, so each refusal below comes from the argument being
    // checked, not from a short buffer.
    std::vector<std::uint8_t> buffer(64 * 4);
    EXPECT_EQ(CreateBitmapDC(0, 10), 0u);
    EXPECT_EQ(CreateBitmapDC(-1, 10), 0u);
    // A 2^20 x 2^20 request, 2^40 pixels, must be refused rather than attempted.
    EXPECT_EQ(CreateBitmapDC(1 << 20, 1 << 20), 0u);
    EXPECT_EQ(CreatePixelDC(nullptr, 8, 8, 32, 32), 0u);
    // Width 8 at 32 bpp needs 32 bytes a row; 30 is short and 34 is not a multiple of 4.
    EXPECT_EQ(CreatePixelDC(buffer.data(), 8, 8, 30, 32), 0u);  // stride too small
    EXPECT_EQ(CreatePixelDC(buffer.data(), 8, 8, 34, 32), 0u);  // not a multiple of 4
    EXPECT_EQ(CreatePixelDC(buffer.data(), 8, 8, 32, 16), 0u);  // depth not offered
}

TEST(PixelContexts, DrawIntoTheCallersBuffer) {
    for (int bpp : {24, 32}) {
        SCOPED_TRACE(bpp);
        // At 24 bpp ten pixels take 30 bytes, padded by 2 to 32, a multiple of 4; at 32 bpp 40
        // bytes need no padding.
        const int stride = bpp == 24 ? 3 * 10 + 2 : 4 * 10;
        // Every byte starts at 0x11 so any byte the drawing leaves alone is recognisable.
        std::vector<std::uint8_t> buffer(std::size_t(stride) * 6, 0x11);
        const HDC dc = CreatePixelDC(buffer.data(), 10, 6, stride, bpp);
        ASSERT_NE(dc, 0u);
        EXPECT_EQ(GetPixel(dc, 0, 0), rgb(0x11, 0x11, 0x11));  // starts from the caller's pixels
        SelectBrush(dc, Brush{BS_SOLID, rgb(1, 2, 3), 0, {}});
        // Fills columns 2 to 4 of rows 1 and 2 with the brush colour.
        PatBlt(dc, 2, 1, 3, 2, PATCOPY);
        // The buffer is inspected only after GdiFlush succeeds.
        ASSERT_TRUE(GdiFlush(dc));
        const PixelView v = GetDCPixels(dc);
        EXPECT_EQ(v.data, buffer.data());
        EXPECT_EQ(v.bitsPerPixel, bpp);
        const std::size_t bytes = std::size_t(bpp / 8);
        // Row 1, column 2: at 24 bpp that is byte 32 + 6 = 38, at 32 bpp 40 + 8 = 48.
        const std::uint8_t* inside = buffer.data() + stride * 1 + 2 * bytes;
        EXPECT_EQ(inside[0], 3);  // blue first
        EXPECT_EQ(inside[1], 2);
        EXPECT_EQ(inside[2], 1);
        // Row 3 lies below the two filled rows, so it must keep the caller's bytes.
        const std::uint8_t* outside = buffer.data() + stride * 3 + 2 * bytes;
        EXPECT_EQ(outside[0], 0x11);
        if (bpp == 24) {
            // At 24 bpp bytes 30 and 31 of each row are padding beyond the tenth pixel.
            EXPECT_EQ(buffer[std::size_t(stride) - 1], 0x11);  // row padding untouched
        }
        DeleteDC(dc);
    }
}

// One logical point put through a mode, origins and extents, with the device point it must land
// on.
struct MappingCase {
    const char* name;
    int mode;
    Point windowOrg;
    Size windowExt;
    Point viewportOrg;
    Size viewportExt;
    Point logical;
    Point device;
};

TEST(Mapping, LogicalToDevice) {
    // Device values follow (logical - window origin) * viewport extent / window extent + viewport
    // origin, e.g. anisotropic x: (400 - 100) * 300 / 600 = 150; flipped y: 3 * -20 / 10 + 100 =
    // 94; 5/10 rounds to 1 and 4/10 to 0. The metric cases imply 96 device pixels an inch with y
    // negated, and the isotropic case applies the smaller ratio, 200/100, to both axes.
    const MappingCase cases[] = {
        {"text ignores extents", MM_TEXT, {0, 0}, {5, 5}, {0, 0}, {9, 9}, {7, 8}, {7, 8}},
        {"anisotropic",
         MM_ANISOTROPIC,
         {100, 50},
         {600, 200},
         {0, 0},
         {300, 100},
         {400, 150},
         {150, 50}},
        {"anisotropic flipped",
         MM_ANISOTROPIC,
         {0, 0},
         {10, 10},
         {5, 100},
         {20, -20},
         {2, 3},
         {9, 94}},
        {"rounding halves up", MM_ANISOTROPIC, {0, 0}, {10, 10}, {0, 0}, {1, 1}, {5, 4}, {1, 0}},
        {"lometric: 254 units an inch, y up",
         MM_LOMETRIC,
         {0, 0},
         {1, 1},
         {0, 0},
         {1, 1},
         {254, 254},
         {96, -96}},
        {"twips", MM_TWIPS, {0, 0}, {1, 1}, {0, 0}, {1, 1}, {1440, 0}, {96, 0}},
        {"isotropic keeps units square",
         MM_ISOTROPIC,
         {0, 0},
         {100, 100},
         {0, 0},
         {400, 200},
         {100, 100},
         {200, 200}},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HDC dc = CreateBitmapDC(8, 8);
        SetMapMode(dc, c.mode);
        SetWindowOrgEx(dc, c.windowOrg.x, c.windowOrg.y);
        SetViewportOrgEx(dc, c.viewportOrg.x, c.viewportOrg.y);
        // Extents are applied only when the mode compares at or above MM_ISOTROPIC; the isotropic
        // and anisotropic cases need them, and the text and metric cases leave them unset.
        if (c.mode >= MM_ISOTROPIC) {
            SetWindowExtEx(dc, c.windowExt.cx, c.windowExt.cy);
            SetViewportExtEx(dc, c.viewportExt.cx, c.viewportExt.cy);
        }
        Point p = c.logical;
        ASSERT_TRUE(LPtoDP(dc, &p, 1));
        EXPECT_EQ(p, c.device);
        DeleteDC(dc);
    }
}

TEST(Mapping, ZeroWindowExtentIsRefusedAndOffsetsAdd) {
    const HDC dc = CreateBitmapDC(8, 8);
    SetMapMode(dc, MM_ANISOTROPIC);
    // A zero window extent would be a divisor in the mapping, so it is refused; a zero viewport
    // extent only collapses every point onto the viewport origin.
    EXPECT_FALSE(SetWindowExtEx(dc, 0, 10));
    EXPECT_TRUE(SetViewportExtEx(dc, 0, 0));  // allowed; everything lands on the origin
    SetViewportExtEx(dc, 1, 1);
    SetWindowExtEx(dc, 1, 1);
    OffsetWindowOrgEx(dc, 3, 4);
    OffsetViewportOrgEx(dc, 1, 1);
    // Scales the viewport extent (1, 1) by 6/2 and 4/2 to (3, 2). With window origin (3, 4) and
    // viewport origin (1, 1), point (5, 5) maps to ((5 - 3) * 3 + 1, (5 - 4) * 2 + 1) = (7, 3).
    ScaleViewportExtEx(dc, 6, 2, 4, 2);
    Point p{5, 5};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p, (Point{1 + 2 * 3, 1 + 1 * 2}));
    DeleteDC(dc);
}

TEST(State, SaveAndRestoreAbsoluteRelativeAndCapped) {
    const HDC dc = CreateBitmapDC(8, 8);
    SetBkMode(dc, TRANSPARENT);
    // SaveDC returns the new depth, counting from 1.
    EXPECT_EQ(SaveDC(dc), 1);
    SetBkMode(dc, OPAQUE);
    EXPECT_EQ(SaveDC(dc), 2);
    SetMapMode(dc, MM_TWIPS);
    EXPECT_EQ(SaveDC(dc), 3);
    // -1 restores the most recent save, level 3, taken after MM_TWIPS was set.
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetMapMode(dc), MM_TWIPS);
    EXPECT_TRUE(RestoreDC(dc, 1));  // drops level 2 as well
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    // SetBkMode returns the previous mode, showing level 1 held TRANSPARENT.
    EXPECT_EQ(SetBkMode(dc, OPAQUE), TRANSPARENT);
    // Restoring level 1 consumed it, so the stack is empty and absolute, relative and zero levels
    // all fail.
    EXPECT_FALSE(RestoreDC(dc, 1));
    EXPECT_FALSE(RestoreDC(dc, -1));
    EXPECT_FALSE(RestoreDC(dc, 0));
    // From an empty stack exactly kMaxSaveDepth saves succeed, and the next is refused with 0.
    for (int i = 0; i < kMaxSaveDepth; ++i) ASSERT_NE(SaveDC(dc), 0);
    EXPECT_EQ(SaveDC(dc), 0);
    DeleteDC(dc);
}

TEST_F(Canvas, ClipIntersectExcludeAndReset) {
    // Right and bottom edges are exclusive: the clip is x and y 10 to 49 minus 20 to 29, giving 40
    // * 40 - 10 * 10 = 1500 black pixels.
    IntersectClipRect(dc, 10, 10, 50, 50);
    ExcludeClipRect(dc, 20, 20, 30, 30);
    PatBlt(dc, 0, 0, 100, 100, BLACKNESS);
    EXPECT_EQ(at(10, 10), kBlack);
    EXPECT_EQ(at(49, 49), kBlack);
    EXPECT_EQ(at(50, 50), kWhite);
    EXPECT_EQ(at(9, 30), kWhite);
    EXPECT_EQ(at(25, 25), kWhite);  // excluded
    EXPECT_EQ(count(kBlack), 40 * 40 - 10 * 10);
    // A null rectangle resets the clip to the whole surface.
    SelectClipRect(dc, nullptr);
    PatBlt(dc, 0, 0, 100, 100, BLACKNESS);
    EXPECT_EQ(count(kBlack), 100 * 100);
}

TEST_F(Canvas, ClipFollowsSaveAndRestore) {
    SaveDC(dc);
    IntersectClipRect(dc, 0, 0, 10, 10);
    // The clip belongs to the saved state, so the restore drops the intersection and the far
    // corner is painted.
    RestoreDC(dc, -1);
    PatBlt(dc, 0, 0, 100, 100, BLACKNESS);
    EXPECT_EQ(at(99, 99), kBlack);
}

TEST_F(Canvas, RectangleCoversItsBoxWithoutRightAndBottomEdges) {
    // Covers columns 10 to 29 and rows 20 to 39: the outermost ring takes the one-pixel pen, the
    // interior the brush, and column 30 and row 40 stay white.
    Rectangle(dc, 10, 20, 30, 40);
    EXPECT_EQ(at(10, 20), kBlue);
    EXPECT_EQ(at(29, 39), kBlue);
    EXPECT_EQ(at(20, 30), kRed);
    EXPECT_EQ(at(30, 30), kWhite);
    EXPECT_EQ(at(20, 40), kWhite);
    EXPECT_EQ(at(9, 30), kWhite);
}

// One shape with a probe point each for brush fill, pen outline and untouched background.
struct ShapeCase {
    const char* name;
    std::function<bool(HDC)> draw;
    Point inside;   // filled with the brush
    Point outline;  // on the pen
    Point outside;  // untouched
};

TEST_F(Canvas, ShapesLandWhereTheyShould) {
    const Point tri[] = {{10, 10}, {90, 10}, {10, 90}};
    const Point twoSquares[] = {{0, 0},   {20, 0},  {20, 20}, {0, 20},
                                {50, 50}, {70, 50}, {70, 70}, {50, 70}};
    // Vertices per polygon in twoSquares, read in order: the first four, then the next four.
    const int counts[] = {4, 4};
    // Right and bottom box edges are exclusive, so the ellipse box 10..91 x 10..51 has its top
    // outline at (50, 10). The pie and chord run from the right point (90, 50) counter-clockwise
    // to the top point (50, 10): the pie's radius to the right passes (70, 50), while the chord's
    // straight edge passes (70, 30) and leaves (45, 45), on the centre side, unfilled.
    const ShapeCase cases[] = {
        {"polygon", [&](HDC h) { return Polygon(h, tri, 3); }, {20, 20}, {50, 10}, {80, 80}},
        {"polypolygon",
         [&](HDC h) { return PolyPolygon(h, twoSquares, counts, 2); },
         {60, 60},
         {10, 0},
         {35, 35}},
        {"ellipse", [](HDC h) { return Ellipse(h, 10, 10, 91, 51); }, {50, 30}, {50, 10}, {12, 12}},
        {"round rectangle",
         [](HDC h) { return RoundRect(h, 10, 10, 90, 90, 40, 40); },
         {50, 50},
         {50, 10},
         {11, 11}},
        {"pie (upper right quarter)",
         [](HDC h) { return Pie(h, 10, 10, 91, 91, 90, 50, 50, 10); },
         {65, 35},
         {70, 50},
         {30, 70}},
        {"chord",
         [](HDC h) { return Chord(h, 10, 10, 91, 91, 90, 50, 50, 10); },
         {75, 25},
         {70, 30},
         {45, 45}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case repaints white so an earlier shape cannot satisfy a later probe.
        PatBlt(dc, 0, 0, 100, 100, WHITENESS);
        ASSERT_TRUE(c.draw(dc));
        EXPECT_EQ(at(c.inside.x, c.inside.y), kRed);
        EXPECT_EQ(at(c.outline.x, c.outline.y), kBlue);
        EXPECT_EQ(at(c.outside.x, c.outside.y), kWhite);
    }
}

TEST_F(Canvas, LinesArcsAndPixels) {
    MoveToEx(dc, 10, 5);
    LineTo(dc, 90, 5);
    EXPECT_EQ(at(10, 5), kBlue);
    EXPECT_EQ(at(50, 5), kBlue);
    // The pen is one pixel wide, so the row below the line stays white.
    EXPECT_EQ(at(50, 6), kWhite);
    const Point zig[] = {{10, 20}, {50, 20}, {50, 60}};
    Polyline(dc, zig, 3);
    EXPECT_EQ(at(30, 20), kBlue);
    EXPECT_EQ(at(50, 40), kBlue);
    EXPECT_EQ(at(30, 40), kWhite);  // a polyline is not filled
    // An arc from the right point counter-clockwise to the top point.
    Arc(dc, 60, 60, 101, 101, 100, 80, 80, 60);
    EXPECT_EQ(at(80, 60), kBlue);
    EXPECT_EQ(at(80, 99), kWhite);
    // SetPixel returns the colour it stored.
    EXPECT_EQ(SetPixel(dc, 3, 97, kRed), kRed);
    EXPECT_EQ(at(3, 97), kRed);
    EXPECT_EQ(GetPixel(dc, 3, 97), kRed);
}

TEST_F(Canvas, NullPenAndNullBrush) {
    SelectPen(dc, Pen{PS_NULL, 0, kBlue});
    SelectBrush(dc, Brush{BS_NULL, kRed, 0, {}});
    Rectangle(dc, 10, 10, 50, 50);
    // With nothing painted by either, all 10000 pixels stay white.
    EXPECT_EQ(count(kWhite), 100 * 100);
}

TEST_F(Canvas, Rop2CombinesWithTheTarget) {
    // A null pen leaves the rectangle to the brush alone, so the probe sees only the ROP2 result.
    SelectPen(dc, Pen{PS_NULL, 0, 0});
    SelectBrush(dc, Brush{BS_SOLID, rgb(0xF0, 0x0F, 0xFF), 0, {}});
    SetROP2(dc, R2_XORPEN);
    Rectangle(dc, 10, 10, 30, 30);
    // XOR against white: 0xFF ^ 0xF0 = 0x0F, 0xFF ^ 0x0F = 0xF0, 0xFF ^ 0xFF = 0x00.
    EXPECT_EQ(at(15, 15), rgb(0x0F, 0xF0, 0x00));
    Rectangle(dc, 10, 10, 30, 30);
    // A second XOR with the same colour restores the target.
    EXPECT_EQ(at(15, 15), kWhite);
    // R2_NOT inverts the target whatever the brush, turning white to black.
    SetROP2(dc, R2_NOT);
    Rectangle(dc, 10, 10, 30, 30);
    EXPECT_EQ(at(15, 15), kBlack);
    EXPECT_EQ(at(35, 35), kWhite);
    // R2_NOP leaves the target as it was.
    SetROP2(dc, R2_NOP);
    Rectangle(dc, 50, 50, 60, 60);
    EXPECT_EQ(at(55, 55), kWhite);
}

TEST_F(Canvas, PatBltRasterOperations) {
    struct Case {
        std::uint32_t rop;
        ColorRef before, after;
    } cases[] = {
        {PATCOPY, kWhite, kRed},
        {PATINVERT, rgb(0x0F, 0xFF, 0x00), rgb(0xF0, 0xFF, 0x00)},
        {DSTINVERT, rgb(0x10, 0x20, 0x30), rgb(0xEF, 0xDF, 0xCF)},
        {BLACKNESS, kWhite, kBlack},
        {WHITENESS, kBlack, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rop);
        // Each case writes its own starting pixel, so cases do not depend on each other's results.
        SetPixel(dc, 5, 5, c.before);
        PatBlt(dc, 5, 5, 1, 1, c.rop);
        EXPECT_EQ(at(5, 5), c.after);
    }
}

TEST_F(Canvas, HatchedBrushShowsBothColoursOrTheTargetWhenTransparent) {
    SelectPen(dc, Pen{PS_NULL, 0, 0});
    SelectBrush(dc, Brush{BS_HATCHED, kBlue, HS_CROSS, {}});
    SetBkColor(dc, kRed);
    // When opaque, hatch lines take the brush colour and the gaps the background colour.
    Rectangle(dc, 0, 0, 16, 16);
    EXPECT_GT(count(kBlue), 0);
    EXPECT_GT(count(kRed), 0);
    PatBlt(dc, 0, 0, 100, 100, WHITENESS);
    // When transparent, the gaps keep the white target, so no red may appear.
    SetBkMode(dc, TRANSPARENT);
    Rectangle(dc, 0, 0, 16, 16);
    EXPECT_GT(count(kBlue), 0);
    EXPECT_EQ(count(kRed), 0);
}

TEST_F(Canvas, DibPatternBrushRepeats) {
    // A 2 x 2 checkerboard: even x + y is red, odd is blue.
    const auto dib =
        WmfWriter::dib(2, 2, 24, [](int x, int y) { return (x + y) % 2 ? 0x0000FFu : 0xFF0000u; });
    Brush brush;
    brush.style = BS_DIBPATTERNPT;
    ASSERT_TRUE(DecodeDib(dib, DIB_RGB_COLORS, brush.pattern));
    // The pattern repeats every two pixels, so (8, 9) with odd sum is blue and (9, 9) with even
    // sum is red.
    FillRect(dc, {0, 0, 10, 10}, brush);
    EXPECT_EQ(at(0, 0), kRed);
    EXPECT_EQ(at(1, 0), kBlue);
    EXPECT_EQ(at(8, 9), kBlue);
    EXPECT_EQ(at(9, 9), kRed);
}

// Every depth and both row orders: a 4 x 2 image with a distinct top-left,
// top-right and bottom-left pixel, stretched 10 times.
TEST_F(Canvas, DibBlitsAtEveryDepthAndRowOrder) {
    // Index 1 is red, 2 green, 3 blue; a 1-bit image gets only the first two entries, so just its
    // top-left pixel is coloured, hence the bpp > 1 checks.
    const std::vector<std::uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    for (int bpp : {1, 4, 8, 24, 32}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(::testing::Message() << bpp << (topDown ? " top-down" : " bottom-up"));
            const bool indexed = bpp <= 8;
            auto pixel = [&](int x, int y) -> std::uint32_t {
                if (bpp == 1) return (x == 0 && y == 0) ? 1 : 0;
                if (x == 0 && y == 0) return indexed ? 1 : 0xFF0000;
                if (x == 3 && y == 0) return indexed ? 2 : 0x00FF00;
                if (x == 0 && y == 1) return indexed ? 3 : 0x0000FF;
                return 0;
            };
            const auto dib =
                WmfWriter::dib(4, 2, bpp, pixel, topDown,
                               indexed ? std::vector<std::uint32_t>(
                                             palette.begin(), palette.begin() + (bpp == 1 ? 2 : 4))
                                       : std::vector<std::uint32_t>{});
            PatBlt(dc, 0, 0, 100, 100, WHITENESS);
            // Stretching 4 x 2 to 40 x 20 turns each source pixel into a 10 x 10 block: (35, 5) is
            // source (3, 0), (5, 15) is source (0, 1), (10, 10) is source (1, 1) which is black,
            // and (40, 0) lies past the destination.
            ASSERT_TRUE(StretchDIBits(dc, 0, 0, 40, 20, 0, 0, 4, 2, dib, DIB_RGB_COLORS, SRCCOPY));
            EXPECT_EQ(at(0, 0), kRed);
            EXPECT_EQ(at(9, 9), kRed);
            EXPECT_EQ(at(10, 10), kBlack);
            if (bpp > 1) {
                EXPECT_EQ(at(35, 5), rgb(0, 255, 0));
                EXPECT_EQ(at(5, 15), kBlue);
            }
            EXPECT_EQ(at(40, 0), kWhite);
        }
    }
}

TEST_F(Canvas, DibBlitsWithSourceRasterOperations) {
    const auto dib = WmfWriter::dib(1, 1, 24, [](int, int) { return 0x0F0F0Fu; });
    struct Case {
        std::uint32_t rop;
        ColorRef target, after;
    } cases[] = {
        {SRCAND, rgb(0xFF, 0xF0, 0x00), rgb(0x0F, 0x00, 0x00)},
        {SRCPAINT, rgb(0xF0, 0x00, 0x00), rgb(0xFF, 0x0F, 0x0F)},
        {SRCINVERT, rgb(0xFF, 0x0F, 0x00), rgb(0xF0, 0x00, 0x0F)},
    };
    for (const Case& c : cases) {
        SetPixel(dc, 1, 1, c.target);
        StretchDIBits(dc, 1, 1, 1, 1, 0, 0, 1, 1, dib, DIB_RGB_COLORS, c.rop);
        EXPECT_EQ(at(1, 1), c.after) << std::hex << c.rop;
    }
}

TEST(Dib, MalformedBitmapsAreRefused) {
    auto good = WmfWriter::dib(8, 8, 24, [](int, int) { return 0u; });
    Pattern p;
    ASSERT_TRUE(DecodeDib(good, DIB_RGB_COLORS, p));
    // One byte short of the pixel data.
    const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + (good.size() - 1));
    auto huge = good;
    // Bytes 4 to 7 are the little-endian width field of the 40-byte header.
    huge[4] = 0xFF, huge[5] = 0xFF, huge[6] = 0xFF, huge[7] = 0x7F;  // width 2^31 - 1
    auto badDepth = good;
    // Byte 14 is the bits-per-pixel field; 7 is not a supported depth.
    badDepth[14] = 7;
    auto rle = good;
    // Byte 16 is the compression field; 1 asks for run-length data.
    rle[16] = 1;
    auto manyColours = WmfWriter::dib(2, 2, 8, [](int, int) { return 0u; });
    // Bytes 32 and 33 are the low half of the colour count, so the header claims 65535 palette
    // entries the bytes cannot hold.
    manyColours[32] = 0xFF, manyColours[33] = 0xFF;  // a colour table beyond the record
    for (const std::vector<std::uint8_t>* bad :
         std::initializer_list<const std::vector<std::uint8_t>*>{&truncated, &huge, &badDepth, &rle,
                                                                 &manyColours})
        EXPECT_FALSE(DecodeDib(*bad, DIB_RGB_COLORS, p));
    const HDC dc = CreateBitmapDC(4, 4);
    // The blit path refuses the same truncated bitmap, not only DecodeDib.
    EXPECT_FALSE(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 8, 8, truncated, DIB_RGB_COLORS, SRCCOPY));
    DeleteDC(dc);
}

// Text: ink bounds of what was drawn, in device pixels.
struct Ink {
    // Starts inverted, so the first ink pixel sets all four bounds; with no ink, right stays below
    // left.
    int left = 1000, top = 1000, right = -1, bottom = -1;
};

class TextCanvas : public Canvas {
  protected:
    // Any pixel differing from paper counts as ink, whatever its colour.
    Ink ink(ColorRef paper = kWhite) {
        Ink box;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (at(x, y) != paper) {
                    box.left = std::min(box.left, x), box.right = std::max(box.right, x);
                    box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
                }
        return box;
    }
    void SetUp() override {
        Canvas::SetUp();
        Font font;
        font.height = -20;
        font.face = "Arial";
        SelectFont(dc, font);
        // A transparent background leaves only glyph pixels different from white.
        SetBkMode(dc, TRANSPARENT);
    }
};

TEST_F(TextCanvas, TextOutDrawsFromTheTopLeftReference) {
    ASSERT_TRUE(TextOutA(dc, 10, 10, "HH"));
    const Ink box = ink();
    EXPECT_GE(box.left, 10);
    EXPECT_LE(box.left, 14);
    EXPECT_GE(box.top, 10);
    // With the default alignment the reference is the top left of the text, so ink starts at or
    // just right of x = 10 and ends within 24 pixels below y = 10.
    EXPECT_LE(box.bottom, 10 + 24);
    EXPECT_GT(box.right, box.left + 10);
}

TEST_F(TextCanvas, AlignmentMovesTheText) {
    // The reference point becomes the right end of the text on its baseline, so ink must end at or
    // left of x = 60 and at or above y = 50.
    SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
    TextOutA(dc, 60, 50, "HH");
    const Ink box = ink();
    EXPECT_LE(box.right, 60);
    EXPECT_GE(box.right, 55);
    EXPECT_LE(box.bottom, 50);
    EXPECT_GE(box.bottom, 48);
}

TEST_F(TextCanvas, SpacingArraySpreadsCharacters) {
    const int dx[] = {40, 40};
    // The first advance is 40 pixels, so the two strokes end up at least 40 pixels apart.
    ExtTextOutA(dc, 5, 10, 0, nullptr, "II", dx);
    const Ink box = ink();
    EXPECT_GE(box.right - box.left, 40);
}

TEST_F(TextCanvas, OpaqueAndClippedRectangles) {
    SetBkColor(dc, kRed);
    const Rect r{10, 10, 30, 30};
    // ETO_OPAQUE fills columns and rows 10 to 29 with the background colour; ETO_CLIPPED cuts the
    // six wide glyphs at that rectangle.
    ExtTextOutA(dc, 10, 10, ETO_OPAQUE | ETO_CLIPPED, &r, "WWWWWW", nullptr);
    EXPECT_EQ(at(10, 10), kRed);
    EXPECT_EQ(at(29, 29), kRed);
    EXPECT_EQ(at(30, 12), kWhite);  // clipped at the rectangle
    EXPECT_EQ(at(50, 15), kWhite);
}

TEST_F(TextCanvas, ShiftJisTextIsDecoded) {
    Font font = GetCurrentFont(dc);
    font.charset = SHIFTJIS_CHARSET;
    SelectFont(dc, font);
    // "あ" in Shift-JIS.
    ASSERT_TRUE(TextOutA(dc, 10, 10, "\x82\xA0"));
    // Only some ink right of x = 10 is required, so the check does not depend on the glyph's
    // shape.
    EXPECT_GT(ink().right, 10);
}

}  // namespace
}  // namespace lanterra::gdi
