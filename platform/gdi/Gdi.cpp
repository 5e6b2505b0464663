/*
 * Implements the public handle-based drawing API as thin wrappers over DeviceContext. Most calls
 * look the handle up in one static table through with, forward their arguments to the matching
 * member, and return that result or a per-function failure value when the handle is unknown.
 * Creation checks the size and, for caller buffers, the bit depth and stride before building a
 * context, and adopt registers it only if its surface exists. DecodeDib sits beside them, parsing
 * a packed DIB with DibView into a bounded top-down Pattern.
 */
#include "platform/gdi/Gdi.h"

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Dib.h"
#include "platform/gdi/HandleTable.h"

namespace lanterra::gdi {

namespace {

// Failure value for functions that return a colour; its top byte is set, so it differs from any
// 0x00BBGGRR colour.
constexpr ColorRef CLR_INVALID = 0xFFFFFFFF;
constexpr std::uint32_t GDI_ERROR = 0xFFFFFFFF;
// Larger bitmaps than this are refused rather than allocated.
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 28;
// Patterns are repeated, never large; bound what a brush may hold.
constexpr std::int64_t kMaxPatternPixels = std::int64_t(1) << 22;

// A function-local static, built on first use and shared by every entry point here, so all handles
// resolve through one table.
HandleTable<DeviceContext>& contexts() {
    static HandleTable<DeviceContext> table;
    return table;
}

// Resolves hdc and runs f on its context. An unknown or deleted handle skips f and yields failure,
// so each wrapper chooses its own error value.
template <typename R, typename F>
R with(HDC hdc, R failure, F&& f) {
    DeviceContext* dc = contexts().find(hdc);
    return dc ? f(*dc) : failure;
}

// A context whose surface could not be created is destroyed here as dc goes out of scope, and the
// caller gets 0 instead of a handle.
HDC adopt(std::unique_ptr<DeviceContext> dc) {
    if (!dc->valid()) return 0;
    return contexts().add(std::move(dc));
}

// The product is taken in 64 bits so large sides cannot overflow int. For example, 20000 by 20000
// is 400,000,000 pixels, above the 268,435,456 limit, and is refused.
bool sizeOk(int width, int height) {
    return width > 0 && height > 0 && std::int64_t(width) * height <= kMaxPixels;
}

}  // namespace

HDC CreateBitmapDC(int width, int height) {
    if (!sizeOk(width, height)) return 0;
    return adopt(std::make_unique<DeviceContext>(width, height));
}

HDC CreatePixelDC(void* pixels, int width, int height, int stride, int bitsPerPixel) {
    // Null pixels or an out-of-range size fail before any context is built.
    if (!pixels || !sizeOk(width, height)) return 0;
    // 32-bit rows must hold width*4 bytes and stay 4-byte aligned. 24-bit rows need only width*3
    // bytes, padded or not, and any other depth is refused.
    if (bitsPerPixel == 32) {
        if (stride < width * 4 || stride % 4 != 0) return 0;
    } else if (bitsPerPixel == 24) {
        if (std::int64_t(stride) < std::int64_t(width) * 3) return 0;
    } else {
        return 0;
    }
    return adopt(std::make_unique<DeviceContext>(pixels, width, height, stride, bitsPerPixel));
}

bool DeleteDC(HDC hdc) {
    // True only when remove finds the handle in the table.
    return contexts().remove(hdc) != nullptr;
}
bool IsDC(HDC hdc) {
    return contexts().find(hdc) != nullptr;
}
bool GdiFlush(HDC hdc) {
    // The comma expression flushes and then reports success, so false means only an unknown
    // handle.
    return with(hdc, false, [](DeviceContext& dc) { return dc.flush(), true; });
}
PixelView GetDCPixels(HDC hdc) {
    return with(hdc, PixelView{}, [](DeviceContext& dc) { return dc.pixels(); });
}
ColorRef GetPixel(HDC hdc, int x, int y) {
    return with(hdc, CLR_INVALID, [&](DeviceContext& dc) { return dc.pixel(x, y); });
}

int SetMapMode(HDC hdc, int mode) {
    return with(hdc, 0, [&](DeviceContext& dc) { return dc.setMapMode(mode); });
}
int GetMapMode(HDC hdc) {
    return with(hdc, 0, [&](DeviceContext& dc) { return dc.mapMode(); });
}
bool SetWindowOrgEx(HDC hdc, int x, int y, Point* old) {
    return with(hdc, false, [&](DeviceContext& dc) { return dc.setWindowOrg(x, y, old); });
}
bool SetWindowExtEx(HDC hdc, int cx, int cy, Size* old) {
    return with(hdc, false, [&](DeviceContext& dc) { return dc.setWindowExt(cx, cy, old); });
}
bool SetViewportOrgEx(HDC hdc, int x, int y, Point* old) {
    return with(hdc, false, [&](DeviceContext& dc) { return dc.setViewportOrg(x, y, old); });
}
bool SetViewportExtEx(HDC hdc, int cx, int cy, Size* old) {
    return with(hdc, false, [&](DeviceContext& dc) { return dc.setViewportExt(cx, cy, old); });
}
bool OffsetWindowOrgEx(HDC hdc, int dx, int dy, Point* old) {
    return with(hdc, false, [&](DeviceContext& dc) { return dc.offsetWindowOrg(dx, dy, old); });
}
bool OffsetViewportOrgEx(HDC hdc, int dx, int dy, Point* old) {
    return with(hdc, false, [&](DeviceContext& dc) { return dc.offsetViewportOrg(dx, dy, old); });
}
bool ScaleWindowExtEx(HDC hdc, int xNum, int xDenom, int yNum, int yDenom, Size* old) {
    return with(hdc, false, [&](DeviceContext& dc) {
        return dc.scaleWindowExt(xNum, xDenom, yNum, yDenom, old);
    });
}
bool ScaleViewportExtEx(HDC hdc, int xNum, int xDenom, int yNum, int yDenom, Size* old) {
    return with(hdc, false, [&](DeviceContext& dc) {
        return dc.scaleViewportExt(xNum, xDenom, yNum, yDenom, old);
    });
}
bool GetWindowOrgEx(HDC hdc, Point* out) {
    // Each getter copies the field into out and returns true through a comma expression.
    return with(hdc, false, [&](DeviceContext& dc) { return *out = dc.windowOrg(), true; });
}
bool GetWindowExtEx(HDC hdc, Size* out) {
    return with(hdc, false, [&](DeviceContext& dc) { return *out = dc.windowExt(), true; });
}
bool GetViewportOrgEx(HDC hdc, Point* out) {
    return with(hdc, false, [&](DeviceContext& dc) { return *out = dc.viewportOrg(), true; });
}
bool GetViewportExtEx(HDC hdc, Size* out) {
    return with(hdc, false, [&](DeviceContext& dc) { return *out = dc.viewportExt(), true; });
}
bool LPtoDP(HDC hdc, Point* points, int count) {
    return with(hdc, false, [&](DeviceContext& dc) {
        // Points are converted in place with the current mapping; a count of 0 or less leaves them
        // untouched and still succeeds.
        for (int i = 0; i < count; ++i) points[i] = dc.toDevice(points[i]);
        return true;
    });
}

int SaveDC(HDC hdc) {
    return with(hdc, 0, [](DeviceContext& dc) { return dc.save(); });
}
bool RestoreDC(HDC hdc, int level) {
    return with(hdc, false, [&](DeviceContext& dc) { return dc.restore(level); });
}
// Pen, brush and font are assigned by value into the context state, so later changes to the
// caller's object do not affect drawing.
bool SelectPen(HDC hdc, const Pen& pen) {
    return with(hdc, false, [&](DeviceContext& dc) { return dc.selectPen(pen), true; });
}
bool SelectBrush(HDC hdc, const Brush& brush) {
    return with(hdc, false, [&](DeviceContext& dc) { return dc.selectBrush(brush), true; });
}
bool SelectFont(HDC hdc, const Font& font) {
    return with(hdc, false, [&](DeviceContext& dc) { return dc.selectFont(font), true; });
}
Pen GetCurrentPen(HDC hdc) {
    return with(hdc, Pen{}, [](DeviceContext& dc) { return dc.pen(); });
}
Brush GetCurrentBrush(HDC hdc) {
    return with(hdc, Brush{}, [](DeviceContext& dc) { return dc.brush(); });
}
Font GetCurrentFont(HDC hdc) {
    return with(hdc, Font{}, [](DeviceContext& dc) { return dc.font(); });
}
int SetBkMode(HDC hdc, int mode) {
    return with(hdc, 0, [&](DeviceContext& dc) { return dc.setBkMode(mode); });
}
ColorRef SetBkColor(HDC hdc, ColorRef color) {
    return with(hdc, CLR_INVALID, [&](DeviceContext& dc) { return dc.setBkColor(color); });
}
ColorRef SetTextColor(HDC hdc, ColorRef color) {
    return with(hdc, CLR_INVALID, [&](DeviceContext& dc) { return dc.setTextColor(color); });
}
std::uint32_t SetTextAlign(HDC hdc, std::uint32_t align) {
    return with(hdc, GDI_ERROR, [&](DeviceContext& dc) { return dc.setTextAlign(align); });
}
int SetPolyFillMode(HDC hdc, int mode) {
    return with(hdc, 0, [&](DeviceContext& dc) { return dc.setPolyFillMode(mode); });
}
int SetROP2(HDC hdc, int rop2) {
    return with(hdc, 0, [&](DeviceContext& dc) { return dc.setRop2(rop2); });
}
int SetTextCharacterExtra(HDC hdc, int extra) {
    // The failure value is the smallest int rather than 0, because 0 is the default extra spacing
    // and so a valid previous value.
    return with(hdc, int(0x80000000),
                [&](DeviceContext& dc) { return dc.setTextCharacterExtra(extra); });
}
bool MoveToEx(HDC hdc, int x, int y, Point* old) {
    return with(hdc, false, [&](DeviceContext& dc) { return dc.moveTo(x, y, old), true; });
}

bool IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    // Braces build a Rect as left, top, right, bottom in logical units; the context maps it with
    // the mapping in force at this call.
    return with(hdc, false, [&](DeviceContext& dc) {
        return dc.intersectClip({left, top, right, bottom});
    });
}
bool ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    return with(hdc, false, [&](DeviceContext& dc) {
        return dc.excludeClip({left, top, right, bottom});
    });
}
bool OffsetClipRgn(HDC hdc, int dx, int dy) {
    return with(hdc, false, [&](DeviceContext& dc) { return dc.offsetClip(dx, dy); });
}
bool SelectClipRect(HDC hdc, const Rect* rect) {
    return with(hdc, false, [&](DeviceContext& dc) { return dc.selectClip(rect); });
}

bool LineTo(HDC hdc, int x, int y) {
    return with(hdc, false, [&](DeviceContext& dc) { return dc.lineTo(x, y); });
}
bool Polyline(HDC hdc, const Point* points, int count) {
    return with(hdc, false, [&](DeviceContext& dc) { return dc.polyline(points, count); });
}
bool Polygon(HDC hdc, const Point* points, int count) {
    // A single polygon goes through PolyPolygon, with the address of count serving as a
    // one-element counts array.
    return with(hdc, false, [&](DeviceContext& dc) { return dc.polyPolygon(points, &count, 1); });
}
bool PolyPolygon(HDC hdc, const Point* points, const int* counts, int polygons) {
    return with(hdc, false,
                [&](DeviceContext& dc) { return dc.polyPolygon(points, counts, polygons); });
}
bool Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    return with(hdc, false, [&](DeviceContext& dc) {
        return dc.rectangle({left, top, right, bottom});
    });
}
bool RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    return with(hdc, false, [&](DeviceContext& dc) {
        return dc.roundRect({left, top, right, bottom}, width, height);
    });
}
bool Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    return with(hdc, false, [&](DeviceContext& dc) {
        return dc.ellipse({left, top, right, bottom});
    });
}
bool Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
         int yEnd) {
    // Arc, Pie and Chord share one member that differs only in ArcKind; the start and end points
    // pass on unchanged in logical units.
    return with(hdc, false, [&](DeviceContext& dc) {
        return dc.arc(DeviceContext::ArcKind::Arc, {left, top, right, bottom}, {xStart, yStart},
                      {xEnd, yEnd});
    });
}
bool Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
         int yEnd) {
    return with(hdc, false, [&](DeviceContext& dc) {
        return dc.arc(DeviceContext::ArcKind::Pie, {left, top, right, bottom}, {xStart, yStart},
                      {xEnd, yEnd});
    });
}
bool Chord(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
           int yEnd) {
    return with(hdc, false, [&](DeviceContext& dc) {
        return dc.arc(DeviceContext::ArcKind::Chord, {left, top, right, bottom}, {xStart, yStart},
                      {xEnd, yEnd});
    });
}
ColorRef SetPixel(HDC hdc, int x, int y, ColorRef color) {
    return with(hdc, CLR_INVALID, [&](DeviceContext& dc) { return dc.setPixel(x, y, color); });
}
bool FillRect(HDC hdc, const Rect& rect, const Brush& brush) {
    return with(hdc, false, [&](DeviceContext& dc) { return dc.fillRect(rect, brush); });
}

bool TextOutA(HDC hdc, int x, int y, std::string_view text) {
    // Plain text output is ExtTextOut with no options, no rectangle and no per-byte advances.
    return with(hdc, false,
                [&](DeviceContext& dc) { return dc.extTextOut(x, y, 0, nullptr, text, nullptr); });
}
bool ExtTextOutA(HDC hdc, int x, int y, std::uint32_t options, const Rect* rect,
                 std::string_view text, const int* dx) {
    return with(hdc, false,
                [&](DeviceContext& dc) { return dc.extTextOut(x, y, options, rect, text, dx); });
}

bool PatBlt(HDC hdc, int x, int y, int width, int height, std::uint32_t rop) {
    return with(hdc, false, [&](DeviceContext& dc) { return dc.patBlt(x, y, width, height, rop); });
}
bool StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                   int srcWidth, int srcHeight, std::span<const std::uint8_t> packedDib, int usage,
                   std::uint32_t rop) {
    return with(hdc, false, [&](DeviceContext& dc) {
        return dc.stretchDib(xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight,
                             packedDib, usage, rop);
    });
}

// Decodes into a Pattern row by row. out is modified only after parsing and the size bound
// succeed, so a false result leaves it as it was.
bool DecodeDib(std::span<const std::uint8_t> packedDib, int usage, Pattern& out) {
    const auto dib = DibView::parse(packedDib, usage);
    // 1 << 22 is 4,194,304 pixels, for example 2048 by 2048, and the 64-bit product keeps the
    // comparison exact for any parsed size.
    if (!dib || std::int64_t(dib->width()) * dib->height() > kMaxPatternPixels) return false;
    out.width = dib->width();
    out.height = dib->height();
    // The size_t product avoids int overflow, and the bound above caps it at 4,194,304 entries.
    out.pixels.resize(std::size_t(out.width) * std::size_t(out.height));
    // at() takes visual rows, so the pattern comes out top-down whichever row order the DIB
    // stored.
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels[std::size_t(y) * out.width + x] = dib->at(x, y);
    return true;
}

}  // namespace lanterra::gdi
