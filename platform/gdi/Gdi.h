// The raster device context: the part of GDI that metafiles, the converter's
// legacy rendering path and the imaging module draw through. A device context
// (HDC) is an opaque, pointer-sized handle into a process-wide table; a handle
// whose context was deleted stays invalid even when its slot is reused, so a
// stale handle fails instead of drawing into someone else's bitmap.
//
// Coordinates passed to the drawing functions are logical; the mapping mode,
// window and viewport turn them into device pixels the way GDI does. Pixels are
// 32-bit B,G,R,X in memory (a top-down 32-bit DIB), or 24-bit B,G,R for a
// caller's 24-bit buffer.
//
// This library is built shared so that every module of a process (a program and
// the libraries it loads) sees the same handle table, as they would see one GDI.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lanterra::gdi {

using HDC = std::uintptr_t;      // 0 = no context
using ColorRef = std::uint32_t;  // 0x00BBGGRR

constexpr ColorRef rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return ColorRef(r) | (ColorRef(g) << 8) | (ColorRef(b) << 16);
}
constexpr std::uint8_t redOf(ColorRef c) {
    return c & 0xFF;
}
constexpr std::uint8_t greenOf(ColorRef c) {
    return (c >> 8) & 0xFF;
}
constexpr std::uint8_t blueOf(ColorRef c) {
    return (c >> 16) & 0xFF;
}

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const Point&) const = default;
};
struct Size {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    bool operator==(const Size&) const = default;
};
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const Rect&) const = default;
};

// Mapping modes.
constexpr int MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5,
              MM_TWIPS = 6, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
// Background modes, polygon fill modes.
constexpr int TRANSPARENT = 1, OPAQUE = 2;
constexpr int ALTERNATE = 1, WINDING = 2;
// ROP2 codes (1..16); R2_COPYPEN is the default.
constexpr int R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4,
              R2_MASKPENNOT = 5, R2_NOT = 6, R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9,
              R2_NOTXORPEN = 10, R2_NOP = 11, R2_MERGENOTPEN = 12, R2_COPYPEN = 13,
              R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;
// Ternary raster operations.
constexpr std::uint32_t SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6,
                        SRCINVERT = 0x00660046, PATCOPY = 0x00F00021, PATINVERT = 0x005A0049,
                        DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;
// Text alignment.
constexpr std::uint32_t TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2,
                        TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24;
// ExtTextOut options.
constexpr std::uint32_t ETO_OPAQUE = 2, ETO_CLIPPED = 4;
// Pen styles.
constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
              PS_INSIDEFRAME = 6;
// Brush styles and hatches.
constexpr int BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERN = 5,
              BS_DIBPATTERNPT = 6;
constexpr int HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
              HS_DIAGCROSS = 5;
// DIB colour table usage.
constexpr int DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1;
// Character sets the text decoder knows beyond the ANSI default.
constexpr int ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, SHIFTJIS_CHARSET = 128;

struct Pen {
    int style = PS_SOLID;
    int width = 0;  // logical units; 0 = one pixel
    ColorRef color = 0;
};

// A decoded pattern: top-down 0x00RRGGBB pixels.
struct Pattern {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

struct Brush {
    int style = BS_SOLID;
    ColorRef color = rgb(255, 255, 255);
    int hatch = HS_HORIZONTAL;
    Pattern pattern;  // BS_PATTERN, BS_DIBPATTERN(PT)
};

struct Font {
    int height = 0;  // < 0: character height, > 0: cell height, 0: default
    int width = 0;
    int escapement = 0;  // tenths of a degree, counter-clockwise
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = DEFAULT_CHARSET;
    std::string face;
};

// The pixels behind a context, after GdiFlush.
struct PixelView {
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;        // bytes per row, rows top-down
    int bitsPerPixel = 0;  // 24 or 32
};

// ---- Contexts --------------------------------------------------------------
// A context over its own 32-bit bitmap, black like a new GDI bitmap.
HDC CreateBitmapDC(int width, int height);
// A context over the caller's top-down pixels (24 or 32 bits per pixel). The
// caller keeps the buffer alive until DeleteDC. 32-bit buffers are drawn into
// directly (stride a multiple of 4); a 24-bit buffer is drawn through a 32-bit
// copy that GdiFlush and DeleteDC write back.
HDC CreatePixelDC(void* pixels, int width, int height, int stride, int bitsPerPixel);
bool DeleteDC(HDC hdc);
bool IsDC(HDC hdc);
// Finishes pending drawing and brings the caller's pixels up to date.
bool GdiFlush(HDC hdc);
// The pixels that the context draws into (the caller's buffer for pixel
// contexts); flushed first. data is null for an invalid handle.
PixelView GetDCPixels(HDC hdc);
// One device pixel, or 0xFFFFFFFF (CLR_INVALID) outside the surface; logical coordinates.
ColorRef GetPixel(HDC hdc, int x, int y);

// ---- Mapping ----------------------------------------------------------------
int SetMapMode(HDC hdc, int mode);  // previous mode, 0 on failure
int GetMapMode(HDC hdc);
bool SetWindowOrgEx(HDC hdc, int x, int y, Point* old = nullptr);
bool SetWindowExtEx(HDC hdc, int cx, int cy, Size* old = nullptr);
bool SetViewportOrgEx(HDC hdc, int x, int y, Point* old = nullptr);
bool SetViewportExtEx(HDC hdc, int cx, int cy, Size* old = nullptr);
bool OffsetWindowOrgEx(HDC hdc, int dx, int dy, Point* old = nullptr);
bool OffsetViewportOrgEx(HDC hdc, int dx, int dy, Point* old = nullptr);
bool ScaleWindowExtEx(HDC hdc, int xNum, int xDenom, int yNum, int yDenom, Size* old = nullptr);
bool ScaleViewportExtEx(HDC hdc, int xNum, int xDenom, int yNum, int yDenom, Size* old = nullptr);
bool GetWindowOrgEx(HDC hdc, Point* out);
bool GetWindowExtEx(HDC hdc, Size* out);
bool GetViewportOrgEx(HDC hdc, Point* out);
bool GetViewportExtEx(HDC hdc, Size* out);
bool LPtoDP(HDC hdc, Point* points, int count);

// ---- State -------------------------------------------------------------------
int SaveDC(HDC hdc);                 // the new level (1, 2, ...), 0 on failure
bool RestoreDC(HDC hdc, int level);  // level > 0: absolute, < 0: relative
constexpr int kMaxSaveDepth = 1024;

bool SelectPen(HDC hdc, const Pen& pen);
bool SelectBrush(HDC hdc, const Brush& brush);
bool SelectFont(HDC hdc, const Font& font);
Pen GetCurrentPen(HDC hdc);
Brush GetCurrentBrush(HDC hdc);
Font GetCurrentFont(HDC hdc);

int SetBkMode(HDC hdc, int mode);              // previous, 0 on failure
ColorRef SetBkColor(HDC hdc, ColorRef color);  // previous, CLR_INVALID on failure
ColorRef SetTextColor(HDC hdc, ColorRef color);
std::uint32_t SetTextAlign(HDC hdc, std::uint32_t align);  // previous, GDI_ERROR on failure
int SetPolyFillMode(HDC hdc, int mode);
int SetROP2(HDC hdc, int rop2);
int SetTextCharacterExtra(HDC hdc, int extra);
bool MoveToEx(HDC hdc, int x, int y, Point* old = nullptr);

// Clipping, in logical coordinates at the time of the call.
bool IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
bool ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
bool OffsetClipRgn(HDC hdc, int dx, int dy);
// Replaces the clip by one rectangle (logical), or removes it (nullptr).
bool SelectClipRect(HDC hdc, const Rect* rect);

// ---- Shapes ------------------------------------------------------------------
bool LineTo(HDC hdc, int x, int y);
bool Polyline(HDC hdc, const Point* points, int count);
bool Polygon(HDC hdc, const Point* points, int count);
bool PolyPolygon(HDC hdc, const Point* points, const int* counts, int polygons);
bool Rectangle(HDC hdc, int left, int top, int right, int bottom);
bool RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
bool Ellipse(HDC hdc, int left, int top, int right, int bottom);
bool Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
         int yEnd);
bool Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
         int yEnd);
bool Chord(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
           int yEnd);
ColorRef SetPixel(HDC hdc, int x, int y, ColorRef color);
// Fills a logical rectangle with the given brush (right and bottom excluded).
bool FillRect(HDC hdc, const Rect& rect, const Brush& brush);

// ---- Text --------------------------------------------------------------------
// Text is single-byte/double-byte in the code page of the font's character set.
bool TextOutA(HDC hdc, int x, int y, std::string_view text);
// dx: one advance per byte of text in logical units (may be null).
bool ExtTextOutA(HDC hdc, int x, int y, std::uint32_t options, const Rect* rect,
                 std::string_view text, const int* dx);

// ---- Bitmaps -----------------------------------------------------------------
bool PatBlt(HDC hdc, int x, int y, int width, int height, std::uint32_t rop);
// packedDib: a BITMAPINFOHEADER (or BITMAPCOREHEADER), its colour table and the
// bits, as stored in a metafile record; everything is checked against its size.
// Source coordinates follow the DIB's row order: for a bottom-up DIB, ySrc counts
// from the bottom row, as GDI does.
bool StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                   int srcWidth, int srcHeight, std::span<const std::uint8_t> packedDib, int usage,
                   std::uint32_t rop);
// Decodes a packed DIB into a pattern (bounded in size); false when malformed.
bool DecodeDib(std::span<const std::uint8_t> packedDib, int usage, Pattern& out);

}  // namespace lanterra::gdi
