// One device context: its drawing state and the Cairo surface it paints on.
// Gdi.cpp hands these out behind handles; nothing outside platform/gdi sees
// this class or Cairo.
#pragma once

#include <cairo.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/gdi/Gdi.h"

namespace lanterra::gdi {

// A clip as a set of disjoint device rectangles; nullopt means unclipped.
using ClipRects = std::optional<std::vector<Rect>>;

class DeviceContext {
  public:
    // Owned 32-bit surface.
    DeviceContext(int width, int height);
    // Over the caller's pixels (24 or 32 bits per pixel, validated by the caller).
    DeviceContext(void* pixels, int width, int height, int stride, int bitsPerPixel);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    bool valid() const { return surface_ != nullptr; }
    void flush();
    PixelView pixels();
    ColorRef pixel(int x, int y);

    // Mapping.
    int setMapMode(int mode);
    int mapMode() const { return state_.mapMode; }
    bool setWindowOrg(int x, int y, Point* old);
    bool setWindowExt(int cx, int cy, Size* old);
    bool setViewportOrg(int x, int y, Point* old);
    bool setViewportExt(int cx, int cy, Size* old);
    bool offsetWindowOrg(int dx, int dy, Point* old);
    bool offsetViewportOrg(int dx, int dy, Point* old);
    bool scaleWindowExt(int xNum, int xDenom, int yNum, int yDenom, Size* old);
    bool scaleViewportExt(int xNum, int xDenom, int yNum, int yDenom, Size* old);
    Point windowOrg() const { return state_.windowOrg; }
    Size windowExt() const { return state_.windowExt; }
    Point viewportOrg() const { return state_.viewportOrg; }
    Size viewportExt() const { return state_.viewportExt; }
    Point toDevice(Point p) const;
    double scaleX() const;
    double scaleY() const;

    // State.
    int save();
    bool restore(int level);
    void selectPen(const Pen& pen) { state_.pen = pen; }
    void selectBrush(const Brush& brush) { state_.brush = brush; }
    void selectFont(const Font& font) { state_.font = font; }
    const Pen& pen() const { return state_.pen; }
    const Brush& brush() const { return state_.brush; }
    const Font& font() const { return state_.font; }
    int setBkMode(int mode);
    ColorRef setBkColor(ColorRef color);
    ColorRef setTextColor(ColorRef color);
    std::uint32_t setTextAlign(std::uint32_t align);
    int setPolyFillMode(int mode);
    int setRop2(int rop2);
    int setTextCharacterExtra(int extra);
    void moveTo(int x, int y, Point* old);

    // Clipping (logical rectangles).
    bool intersectClip(const Rect& logical);
    bool excludeClip(const Rect& logical);
    bool offsetClip(int dx, int dy);
    bool selectClip(const Rect* logical);

    // Drawing.
    bool lineTo(int x, int y);
    bool polyline(const Point* points, int count);
    bool polyPolygon(const Point* points, const int* counts, int polygons);
    bool rectangle(const Rect& r);
    bool roundRect(const Rect& r, int width, int height);
    bool ellipse(const Rect& r);
    enum class ArcKind { Arc, Pie, Chord };
    bool arc(ArcKind kind, const Rect& r, Point start, Point end);
    ColorRef setPixel(int x, int y, ColorRef color);
    bool fillRect(const Rect& logical, const Brush& brush);
    bool extTextOut(int x, int y, std::uint32_t options, const Rect* rect, std::string_view text,
                    const int* dx);
    bool patBlt(int x, int y, int width, int height, std::uint32_t rop);
    bool stretchDib(int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                    int srcWidth, int srcHeight, std::span<const std::uint8_t> packedDib, int usage,
                    std::uint32_t rop);

  private:
    struct State {
        int mapMode = MM_TEXT;
        Point windowOrg;
        Size windowExt{1, 1};
        Point viewportOrg;
        Size viewportExt{1, 1};
        Pen pen;
        Brush brush;
        Font font;
        int bkMode = OPAQUE;
        ColorRef bkColor = rgb(255, 255, 255);
        ColorRef textColor = 0;
        std::uint32_t textAlign = 0;
        int polyFillMode = ALTERNATE;
        int rop2 = R2_COPYPEN;
        int charExtra = 0;
        Point current;
        ClipRects clip;
    };

    void init(int width, int height);
    Rect toDeviceRect(const Rect& logical) const;
    void fixIsotropic();
    void applyClip();
    void setSource(ColorRef color);
    // Sets the brush as the Cairo source; false for a null brush.
    bool setBrushSource(const Brush& brush);
    // Sets the pen as the Cairo source and line style; false for a null pen.
    bool setPenSource();
    int penWidthDevice() const;
    // Fills and/or strokes the path that addPath builds (device coordinates),
    // honouring ROP2.
    bool paint(const std::function<void(cairo_t*)>& addPath, bool fill, bool stroke);
    // Runs draw on a transparent scratch surface and combines what it painted
    // into the target pixel by pixel with a ROP2 code.
    void paintWithRop2(const std::function<void(cairo_t*)>& draw);
    // Combines source pixels (from a callback) into the target with a ternary
    // raster operation inside the device rectangle and the clip.
    void rasterOp(const Rect& device, std::uint32_t rop,
                  const std::function<std::uint32_t(int, int)>& source, bool usesPattern);
    std::vector<Rect> clipRectsWithin(const Rect& device) const;
    void drawText(int x, int y, std::uint32_t options, const Rect* rect, std::string_view text,
                  const int* dx);

    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    // Caller's 24-bit buffer, written back from the 32-bit surface on flush.
    std::uint8_t* pixels24_ = nullptr;
    int stride24_ = 0;
    bool clipDirty_ = true;
    State state_;
    std::vector<State> saved_;
};

}  // namespace lanterra::gdi
