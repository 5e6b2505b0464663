/*
 * Emulates a GDI device context on top of a Cairo RGB24 image surface. Drawing calls take logical
 * coordinates, which toDevice turns into device pixels through the window and viewport origins and
 * extents held in state_. save and restore copy that whole state, the clip included. The clip is
 * kept as a list of device rectangles and is handed to Cairo by applyClip only when clipDirty_
 * says it changed. Shapes go through paint, which draws straight to the surface for R2_COPYPEN and
 * otherwise through a scratch surface combined pixel by pixel, while bit-block calls use
 * rasterOp's per-pixel ternary operations. Text bytes are decoded by the font's code page through
 * iconv and placed glyph by glyph, and a caller's 24-bit buffer is mirrored in a private 32-bit
 * surface that flush writes back.
 */
#include "platform/gdi/DeviceContext.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>
#include <string>
#include <utility>

#include "platform/gdi/Dib.h"

namespace lanterra::gdi {

namespace {

// Returned by pixel and setPixel for points that are off the surface or outside the clip.
constexpr ColorRef CLR_INVALID = 0xFFFFFFFF;

// Device coordinates are kept well inside int so that sums never overflow.
constexpr double kCoordLimit = 1 << 28;

// NaN compares unequal to itself and maps to 0. Other values are clamped and rounded half up, so
// 2.5 gives 3 and -2.5 gives -2.
int roundToInt(double v) {
    if (!(v == v)) return 0;
    v = std::clamp(v, -kCoordLimit, kCoordLimit);
    return int(std::floor(v + 0.5));
}

// A pixel of an RGB24 surface is 0x00RRGGBB; a ColorRef is 0x00BBGGRR.
std::uint32_t pixelOf(ColorRef c) {
    // For example, a ColorRef with red 0x11, green 0x22 and blue 0x33 becomes the pixel 0x112233.
    return (redOf(c) << 16) | (greenOf(c) << 8) | blueOf(c);
}
ColorRef colorOfPixel(std::uint32_t p) {
    // The inverse of pixelOf; the surface's unused top byte is dropped.
    return rgb((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// ROP2 code n: bit (2 * pen + dest) of n - 1 is the result for those bits.
std::uint32_t rop2Combine(int code, std::uint32_t pen, std::uint32_t dest) {
    // Codes run from 1 to 16, so t is a four-bit truth table in which each set bit adds one
    // pen/destination combination. Code 1 gives t 0, which is always black; code 16 gives t 15,
    // which is always white.
    const unsigned t = unsigned(code - 1) & 15;
    std::uint32_t r = 0;
    if (t & 1) r |= ~pen & ~dest;
    if (t & 2) r |= ~pen & dest;
    if (t & 4) r |= pen & ~dest;
    if (t & 8) r |= pen & dest;
    return r & 0xFFFFFF;
}

// Ternary raster operation: bit (4 * pattern + 2 * source + dest) of the
// operation's index byte is the result for those bits.
std::uint32_t ternaryCombine(std::uint8_t code, std::uint32_t pat, std::uint32_t src,
                             std::uint32_t dst) {
    std::uint32_t r = 0;
    // Each set bit i of the code adds the bits where pattern, source and destination equal the
    // three bits of i. For 0xCC, bits 2, 3, 6 and 7 are set, and together they select exactly the
    // source.
    for (int i = 0; i < 8; ++i) {
        if (!(code & (1 << i))) continue;
        r |= ((i & 4) ? pat : ~pat) & ((i & 2) ? src : ~src) & ((i & 1) ? dst : ~dst);
    }
    return r & 0xFFFFFF;
}
bool ropUsesPattern(std::uint8_t code) {
    // The high nibble holds the results with the pattern bit set and the low nibble those with it
    // clear, so any difference means the pattern matters. For 0xCC both nibbles are 0xC, so no
    // pattern is read.
    return ((code >> 4) ^ code) & 0x0F;
}
bool ropUsesSource(std::uint8_t code) {
    // Shifting by two lines up results that differ only in the source bit, and the mask keeps the
    // pairs with the source bit clear. For 0xCC the XOR is 0xFF, so the source is used.
    return ((code >> 2) ^ code) & 0x33;
}

// Mapping with a negative scale swaps edges, so rectangles are reordered before use.
Rect normalized(Rect r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}
// Rectangles are half-open, with right and bottom outside, so a zero width or height is empty.
bool empty(const Rect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}
Rect intersect(const Rect& a, const Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}
// a minus b as up to four disjoint rectangles.
void subtract(const Rect& a, const Rect& b, std::vector<Rect>& out) {
    // The top and bottom bands take the full width of a, and the side pieces take only the
    // intersection's height, so no pixel is listed twice. For a = {0,0,10,10} and b = {3,3,5,5}
    // the pieces are {0,0,10,3}, {0,5,10,10}, {0,3,3,5} and {5,3,10,5}.
    const Rect i = intersect(a, b);
    if (empty(i)) {
        out.push_back(a);
        return;
    }
    if (a.top < i.top) out.push_back({a.left, a.top, a.right, i.top});
    if (i.bottom < a.bottom) out.push_back({a.left, i.bottom, a.right, a.bottom});
    if (a.left < i.left) out.push_back({a.left, i.top, i.left, i.bottom});
    if (i.right < a.right) out.push_back({i.right, i.top, a.right, i.bottom});
}

// The Windows code page of a font character set, for decoding text bytes.
const char* codePageOf(int charset) {
    // Character sets not listed fall back to CP1252.
    switch (charset) {
        case SHIFTJIS_CHARSET:
            return "CP932";
        case 129:
            return "CP949";
        case 134:
            return "CP936";
        case 136:
            return "CP950";
        case 161:
            return "CP1253";
        case 162:
            return "CP1254";
        case 177:
            return "CP1255";
        case 178:
            return "CP1256";
        case 186:
            return "CP1257";
        case 204:
            return "CP1251";
        case 238:
            return "CP1250";
        default:
            return "CP1252";
    }
}
bool isLeadByte(int charset, std::uint8_t b) {
    // Only these double-byte sets have lead bytes; in every other set each byte is a character of
    // its own.
    switch (charset) {
        case SHIFTJIS_CHARSET:
            return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        case 129:
        case 134:
        case 136:
            return b >= 0x81 && b <= 0xFE;
        default:
            return false;
    }
}

// One character of a text run: its UTF-8 form and the bytes it came from.
struct Glyph {
    // The byte range lets drawText sum the per-byte dx widths that belong to one glyph.
    std::string utf8;
    std::size_t firstByte = 0;
    std::size_t byteCount = 1;
};

std::string convert(const char* codePage, std::string_view bytes) {
    // Descriptors are opened once per code page and cached per thread, since an iconv descriptor
    // carries conversion state. The destructor closes them at thread exit and skips any that
    // failed to open.
    struct Converters {
        std::map<std::string, iconv_t> open;
        ~Converters() {
            for (auto& [name, cd] : open)
                if (cd != iconv_t(-1)) iconv_close(cd);
        }
    };
    thread_local Converters converters;
    auto it = converters.open.find(codePage);
    if (it == converters.open.end())
        it = converters.open.emplace(codePage, iconv_open("UTF-8", codePage)).first;
    iconv_t cd = it->second;
    std::string out;
    // A code page that iconv cannot open stays cached as failed. ASCII bytes then pass through,
    // and every other byte becomes '?'.
    if (cd == iconv_t(-1)) {
        for (char c : bytes) out += (std::uint8_t(c) < 0x80) ? c : '?';
        return out;
    }
    // Resets any shift state left over from an earlier call on the cached descriptor.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // iconv takes a non-const input pointer, so the bytes are copied first.
    std::string in(bytes);
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char buffer[64];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr);
        // E2BIG only means the 64-byte buffer filled, and the loop goes on. Any other failure,
        // such as an invalid or truncated sequence, emits '?' and skips one byte, so the loop
        // always advances.
        if (rc == std::size_t(-1) && errno != E2BIG) {
            out += '?';
            ++inPtr;
            --inLeft;
        }
    }
    return out;
}

// A lead byte followed by another byte takes both, while a lead byte at the very end stands alone.
// For SHIFTJIS_CHARSET text with bytes 0x82 0xA0 'A', the glyphs cover bytes 0-1 and byte 2.
// Single ASCII bytes skip iconv.
std::vector<Glyph> decodeText(int charset, std::string_view text) {
    const char* codePage = codePageOf(charset);
    std::vector<Glyph> glyphs;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        if (isLeadByte(charset, std::uint8_t(text[i])) && i + 1 < text.size()) n = 2;
        const std::string_view piece = text.substr(i, n);
        Glyph g;
        g.firstByte = i;
        g.byteCount = n;
        if (n == 1 && std::uint8_t(piece[0]) < 0x80)
            g.utf8.assign(piece);
        else
            g.utf8 = convert(codePage, piece);
        glyphs.push_back(std::move(g));
        i += n;
    }
    return glyphs;
}

// 8 x 8 hatch cells, one bit per pixel, most significant bit leftmost.
constexpr std::uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0xFF},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

}  // namespace

// ---- Construction ------------------------------------------------------------

DeviceContext::DeviceContext(int width, int height) {
    // The surface allocates and owns its own pixels.
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    init(width, height);
}

DeviceContext::DeviceContext(void* pixels, int width, int height, int stride, int bitsPerPixel) {
    // 32-bit pixels are drawn on in place, so the caller's buffer must outlive the context and its
    // stride must be one Cairo accepts. Any other depth is taken as 24-bit and copied into a
    // private surface, which flush writes back.
    if (bitsPerPixel == 32) {
        surface_ = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels),
                                                       CAIRO_FORMAT_RGB24, width, height, stride);
    } else {
        pixels24_ = static_cast<std::uint8_t*>(pixels);
        stride24_ = stride;
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        if (cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS) {
            unsigned char* data = cairo_image_surface_get_data(surface_);
            const int stride32 = cairo_image_surface_get_stride(surface_);
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* from = pixels24_ + std::size_t(y) * std::size_t(stride24_);
                auto* to = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride32);
                // The first byte of each triple becomes the low byte, which is blue in 0x00RRGGBB,
                // so triples are read in blue, green, red order.
                for (int x = 0; x < width; ++x, from += 3)
                    to[x] = from[0] | (from[1] << 8) | (from[2] << 16);
            }
            // Cairo must be told about pixels written behind its back.
            cairo_surface_mark_dirty(surface_);
        }
    }
    init(width, height);
}

void DeviceContext::init(int width, int height) {
    // On failure surface_ is left null and cr_ is never created; the destructor tests surface_ for
    // this case.
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
        return;
    }
    width_ = width;
    height_ = height;
    cr_ = cairo_create(surface_);
    // GDI does not smooth edges; exact pixels also keep shapes and fills apart.
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_t* options = cairo_font_options_create();
    // Text alone keeps gray smoothing, while shapes stay aliased.
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
}

DeviceContext::~DeviceContext() {
    if (!surface_) return;
    // flush writes the final pixels back into a caller's 24-bit buffer before the surface goes
    // away.
    flush();
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void DeviceContext::flush() {
    // Finishes any pending Cairo drawing before the memory is read. With a 32-bit buffer nothing
    // more is needed, because Cairo drew in place.
    cairo_surface_flush(surface_);
    if (!pixels24_) return;
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride32 = cairo_image_surface_get_stride(surface_);
    for (int y = 0; y < height_; ++y) {
        auto* from = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride32);
        std::uint8_t* to = pixels24_ + std::size_t(y) * std::size_t(stride24_);
        for (int x = 0; x < width_; ++x, to += 3) {
            to[0] = from[x] & 0xFF;
            to[1] = (from[x] >> 8) & 0xFF;
            to[2] = (from[x] >> 16) & 0xFF;
        }
    }
}

PixelView DeviceContext::pixels() {
    // The view is current only until the next drawing call, because a 24-bit buffer is refreshed
    // only by flush.
    flush();
    if (pixels24_) return {pixels24_, width_, height_, stride24_, 24};
    return {cairo_image_surface_get_data(surface_), width_, height_,
            cairo_image_surface_get_stride(surface_), 32};
}

ColorRef DeviceContext::pixel(int x, int y) {
    const Point d = toDevice({x, y});
    // Coordinates are logical, and points off the surface give CLR_INVALID. The clip is not
    // consulted.
    if (d.x < 0 || d.y < 0 || d.x >= width_ || d.y >= height_) return CLR_INVALID;
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    return colorOfPixel(
        reinterpret_cast<const std::uint32_t*>(data + std::size_t(d.y) * stride)[d.x]);
}

// ---- Mapping -------------------------------------------------------------------

int DeviceContext::setMapMode(int mode) {
    // Returns the previous mode, or 0 for a mode out of range without changing anything. Each
    // fixed mode resets both extents at 96 pixels per inch, with y negated so that it grows
    // upward. For example, under MM_LOENGLISH 100 logical units map to 96 pixels.
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    const int old = state_.mapMode;
    // Device resolution of a bitmap context: 96 pixels per inch.
    switch (mode) {
        case MM_TEXT:
            state_.windowExt = {1, 1}, state_.viewportExt = {1, 1};
            break;
        case MM_LOMETRIC:
        case MM_ISOTROPIC:
            // The isotropic mode starts from the same scale as MM_LOMETRIC.
            state_.windowExt = {254, 254}, state_.viewportExt = {96, -96};
            break;
        case MM_HIMETRIC:
            state_.windowExt = {2540, 2540}, state_.viewportExt = {96, -96};
            break;
        case MM_LOENGLISH:
            state_.windowExt = {100, 100}, state_.viewportExt = {96, -96};
            break;
        case MM_HIENGLISH:
            state_.windowExt = {1000, 1000}, state_.viewportExt = {96, -96};
            break;
        case MM_TWIPS:
            state_.windowExt = {1440, 1440}, state_.viewportExt = {96, -96};
            break;
        case MM_ANISOTROPIC:
            break;  // keeps the extents of the mode before
    }
    state_.mapMode = mode;
    return old;
}

bool DeviceContext::setWindowOrg(int x, int y, Point* old) {
    if (old) *old = state_.windowOrg;
    state_.windowOrg = {x, y};
    return true;
}

bool DeviceContext::setViewportOrg(int x, int y, Point* old) {
    if (old) *old = state_.viewportOrg;
    state_.viewportOrg = {x, y};
    return true;
}

bool DeviceContext::offsetWindowOrg(int dx, int dy, Point* old) {
    if (old) *old = state_.windowOrg;
    state_.windowOrg = {int(std::int64_t(state_.windowOrg.x) + dx),
                        int(std::int64_t(state_.windowOrg.y) + dy)};
    return true;
}

bool DeviceContext::offsetViewportOrg(int dx, int dy, Point* old) {
    if (old) *old = state_.viewportOrg;
    state_.viewportOrg = {int(std::int64_t(state_.viewportOrg.x) + dx),
                          int(std::int64_t(state_.viewportOrg.y) + dy)};
    return true;
}

bool DeviceContext::setWindowExt(int cx, int cy, Size* old) {
    if (old) *old = state_.windowExt;
    // In the fixed modes the extent stays as the mode set it, yet the call still reports success
    // and returns the old extent.
    if (state_.mapMode != MM_ISOTROPIC && state_.mapMode != MM_ANISOTROPIC) return true;
    if (cx == 0 || cy == 0) return false;  // the window extent divides
    state_.windowExt = {cx, cy};
    fixIsotropic();
    return true;
}

bool DeviceContext::setViewportExt(int cx, int cy, Size* old) {
    if (old) *old = state_.viewportExt;
    if (state_.mapMode != MM_ISOTROPIC && state_.mapMode != MM_ANISOTROPIC) return true;
    // A zero viewport extent is allowed: everything then lands on one line.
    state_.viewportExt = {cx, cy};
    fixIsotropic();
    return true;
}

bool DeviceContext::scaleWindowExt(int xNum, int xDenom, int yNum, int yDenom, Size* old) {
    if (old) *old = state_.windowExt;
    if (state_.mapMode != MM_ISOTROPIC && state_.mapMode != MM_ANISOTROPIC) return true;
    if (!xDenom || !yDenom) return false;
    // Scaling is done in 64 bits and truncates toward zero. An extent of 254 scaled by 1/2 becomes
    // 127, while 1/300 gives 0, which is refused because the window extent divides.
    const std::int64_t cx = std::int64_t(state_.windowExt.cx) * xNum / xDenom;
    const std::int64_t cy = std::int64_t(state_.windowExt.cy) * yNum / yDenom;
    if (!cx || !cy || std::llabs(cx) > INT32_MAX || std::llabs(cy) > INT32_MAX) return false;
    state_.windowExt = {int(cx), int(cy)};
    fixIsotropic();
    return true;
}

bool DeviceContext::scaleViewportExt(int xNum, int xDenom, int yNum, int yDenom, Size* old) {
    if (old) *old = state_.viewportExt;
    if (state_.mapMode != MM_ISOTROPIC && state_.mapMode != MM_ANISOTROPIC) return true;
    if (!xDenom || !yDenom) return false;
    const std::int64_t cx = std::int64_t(state_.viewportExt.cx) * xNum / xDenom;
    const std::int64_t cy = std::int64_t(state_.viewportExt.cy) * yNum / yDenom;
    // Unlike the window extent, a viewport extent may scale to zero.
    if (std::llabs(cx) > INT32_MAX || std::llabs(cy) > INT32_MAX) return false;
    state_.viewportExt = {int(cx), int(cy)};
    fixIsotropic();
    return true;
}

// In the isotropic mode one logical unit is as wide as it is high: the
// viewport extent of the stretched axis shrinks to match the other.
void DeviceContext::fixIsotropic() {
    // For example, take window {254, 254} and viewport {200, -100}. The x scale is twice the y
    // scale, so cx becomes 200 times 100/200, which is 100, and the signs are kept.
    if (state_.mapMode != MM_ISOTROPIC) return;
    Size& v = state_.viewportExt;
    const Size& w = state_.windowExt;
    const double xScale = std::fabs(double(v.cx) / w.cx);
    const double yScale = std::fabs(double(v.cy) / w.cy);
    if (xScale > yScale && xScale > 0)
        v.cx = roundToInt(v.cx * yScale / xScale);
    else if (yScale > xScale && yScale > 0)
        v.cy = roundToInt(v.cy * xScale / yScale);
}

double DeviceContext::scaleX() const {
    // setMapMode, setWindowExt and scaleWindowExt never store a zero window extent, so these
    // divisions have a nonzero divisor.
    return double(state_.viewportExt.cx) / state_.windowExt.cx;
}
double DeviceContext::scaleY() const {
    return double(state_.viewportExt.cy) / state_.windowExt.cy;
}

Point DeviceContext::toDevice(Point p) const {
    // Device = (logical - window origin) * viewport/window extent + viewport origin, worked in
    // 64-bit and double so the subtraction cannot overflow. Under MM_LOENGLISH with zero origins,
    // logical (100, 50) lands on (96, -48).
    const double x =
        double(std::int64_t(p.x) - state_.windowOrg.x) * scaleX() + state_.viewportOrg.x;
    const double y =
        double(std::int64_t(p.y) - state_.windowOrg.y) * scaleY() + state_.viewportOrg.y;
    return {roundToInt(x), roundToInt(y)};
}

Rect DeviceContext::toDeviceRect(const Rect& logical) const {
    const Point a = toDevice({logical.left, logical.top});
    const Point b = toDevice({logical.right, logical.bottom});
    // normalized puts the edges back in order when a negative scale flipped them.
    return normalized({a.x, a.y, b.x, b.y});
}

// ---- State -----------------------------------------------------------------------

int DeviceContext::save() {
    // Returns the new depth counted from 1, or 0 once kMaxSaveDepth states are held.
    if (saved_.size() >= std::size_t(kMaxSaveDepth)) return 0;
    saved_.push_back(state_);
    return int(saved_.size());
}

bool DeviceContext::restore(int level) {
    const int depth = int(saved_.size());
    // A negative level counts back from the top: with depth 3, -1 restores entry 3 and -3 restores
    // entry 1. The restored entry and every entry above it are popped, so restoring level 2 leaves
    // depth 1.
    const int target = level < 0 ? depth + level + 1 : level;
    if (level == 0 || target < 1 || target > depth) return false;
    state_ = saved_[std::size_t(target - 1)];
    saved_.resize(std::size_t(target - 1));
    // The clip is part of the restored state, so Cairo's copy of it must be rebuilt.
    clipDirty_ = true;
    return true;
}

int DeviceContext::setBkMode(int mode) {
    // An invalid mode returns 0 and changes nothing; a valid one returns the previous mode.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return std::exchange(state_.bkMode, mode);
}
ColorRef DeviceContext::setBkColor(ColorRef color) {
    // Colours are stored without their top byte.
    return std::exchange(state_.bkColor, color & 0xFFFFFF);
}
ColorRef DeviceContext::setTextColor(ColorRef color) {
    return std::exchange(state_.textColor, color & 0xFFFFFF);
}
std::uint32_t DeviceContext::setTextAlign(std::uint32_t align) {
    return std::exchange(state_.textAlign, align);
}
int DeviceContext::setPolyFillMode(int mode) {
    if (mode != ALTERNATE && mode != WINDING) return 0;
    return std::exchange(state_.polyFillMode, mode);
}
int DeviceContext::setRop2(int rop2) {
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
    return std::exchange(state_.rop2, rop2);
}
int DeviceContext::setTextCharacterExtra(int extra) {
    return std::exchange(state_.charExtra, extra);
}
void DeviceContext::moveTo(int x, int y, Point* old) {
    if (old) *old = state_.current;
    // The current position stays in logical units, and lineTo and text map it when they use it.
    state_.current = {x, y};
}

// ---- Clipping -----------------------------------------------------------------

bool DeviceContext::intersectClip(const Rect& logical) {
    // The clip is kept in device pixels, so later changes to the mapping do not move it. No clip
    // means the whole surface. An intersection that leaves nothing stores an empty list, which
    // clips every pixel away.
    const Rect d = toDeviceRect(logical);
    std::vector<Rect> next;
    const std::vector<Rect> current =
        state_.clip ? *state_.clip : std::vector<Rect>{{0, 0, width_, height_}};
    for (const Rect& r : current)
        if (const Rect i = intersect(r, d); !empty(i)) next.push_back(i);
    state_.clip = std::move(next);
    clipDirty_ = true;
    return true;
}

bool DeviceContext::excludeClip(const Rect& logical) {
    const Rect d = toDeviceRect(logical);
    std::vector<Rect> next;
    const std::vector<Rect> current =
        state_.clip ? *state_.clip : std::vector<Rect>{{0, 0, width_, height_}};
    for (const Rect& r : current) subtract(r, d, next);
    // Many small exclusions could fragment the clip without bound.
    if (next.size() > 4096) return false;
    // When the limit is hit, the clip stays as it was and the call fails.
    state_.clip = std::move(next);
    clipDirty_ = true;
    return true;
}

bool DeviceContext::offsetClip(int dx, int dy) {
    // Without a clip there is nothing to move. The logical offset is scaled to device pixels once
    // and then added to every edge.
    if (!state_.clip) return true;
    const int ddx = roundToInt(dx * scaleX());
    const int ddy = roundToInt(dy * scaleY());
    for (Rect& r : *state_.clip) {
        r.left = roundToInt(double(r.left) + ddx);
        r.right = roundToInt(double(r.right) + ddx);
        r.top = roundToInt(double(r.top) + ddy);
        r.bottom = roundToInt(double(r.bottom) + ddy);
    }
    clipDirty_ = true;
    return true;
}

bool DeviceContext::selectClip(const Rect* logical) {
    // A null rectangle clears the clip; otherwise the new clip is the rectangle cut to the
    // surface.
    state_.clip.reset();
    clipDirty_ = true;
    return logical ? intersectClip(*logical) : true;
}

void DeviceContext::applyClip() {
    // Cairo's clip is rebuilt only when the stored one changed, and drawing calls apply it before
    // drawing through Cairo. cairo_clip uses the rectangles as its path and consumes them.
    if (!clipDirty_) return;
    cairo_reset_clip(cr_);
    if (state_.clip) {
        cairo_new_path(cr_);
        for (const Rect& r : *state_.clip)
            cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_clip(cr_);  // an empty path clips everything away
    }
    clipDirty_ = false;
}

// Pixel loops that bypass Cairo use these pieces in place of Cairo's clip. Each piece is also cut
// to the surface, so direct writes through them stay inside it.
std::vector<Rect> DeviceContext::clipRectsWithin(const Rect& device) const {
    std::vector<Rect> out;
    const Rect bounded = intersect(device, {0, 0, width_, height_});
    if (empty(bounded)) return out;
    if (!state_.clip) {
        out.push_back(bounded);
        return out;
    }
    for (const Rect& r : *state_.clip)
        if (const Rect i = intersect(r, bounded); !empty(i)) out.push_back(i);
    return out;
}

// ---- Pens and brushes --------------------------------------------------------------

void DeviceContext::setSource(ColorRef color) {
    cairo_set_source_rgb(cr_, redOf(color) / 255.0, greenOf(color) / 255.0, blueOf(color) / 255.0);
}

int DeviceContext::penWidthDevice() const {
    // A zero or sub-pixel width still draws one pixel wide.
    const int w = roundToInt(std::fabs(state_.pen.width * scaleX()));
    return std::max(1, w);
}

bool DeviceContext::setPenSource() {
    const Pen& pen = state_.pen;
    // A null pen returns false, so callers skip the stroke.
    if ((pen.style & 0x0F) == PS_NULL) return false;
    setSource(pen.color);
    const int width = penWidthDevice();
    cairo_set_line_width(cr_, width);
    // Only wide lines get round caps and joins; one-pixel lines use butt caps.
    cairo_set_line_cap(cr_, width > 1 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr_, width > 1 ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    static const double dash[] = {18, 6};
    static const double dot[] = {3, 3};
    static const double dashDot[] = {9, 6, 3, 6};
    static const double dashDotDot[] = {9, 3, 3, 3, 3, 3};
    // Styled lines are cosmetic: wide pens draw solid, as in GDI.
    switch (width > 1 ? PS_SOLID : (pen.style & 0x0F)) {
        case PS_DASH:
            cairo_set_dash(cr_, dash, 2, 0);
            break;
        case PS_DOT:
            cairo_set_dash(cr_, dot, 2, 0);
            break;
        case PS_DASHDOT:
            cairo_set_dash(cr_, dashDot, 4, 0);
            break;
        case PS_DASHDOTDOT:
            cairo_set_dash(cr_, dashDotDot, 6, 0);
            break;
        default:
            cairo_set_dash(cr_, nullptr, 0, 0);
            break;
    }
    return true;
}

bool DeviceContext::setBrushSource(const Brush& brush) {
    // Returns false only for the null brush, so its fills are skipped. Cairo keeps its own hold on
    // a source once it is set, so the pattern and cell surface can be released right after.
    switch (brush.style) {
        case BS_NULL:
            return false;
        case BS_HATCHED: {
            cairo_surface_t* cell = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
            unsigned char* data = cairo_image_surface_get_data(cell);
            const int stride = cairo_image_surface_get_stride(cell);
            // Hatch styles out of range fall back on the first or last cell.
            const auto& bits = kHatches[std::clamp(brush.hatch, 0, 5)];
            const std::uint32_t ink = 0xFF000000u | pixelOf(brush.color);
            // In transparent background mode the gaps stay fully transparent and leave the target
            // visible.
            const std::uint32_t paper =
                state_.bkMode == OPAQUE ? 0xFF000000u | pixelOf(state_.bkColor) : 0;
            for (int y = 0; y < 8; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
                for (int x = 0; x < 8; ++x) row[x] = (bits[y] & (0x80 >> x)) ? ink : paper;
            }
            cairo_surface_mark_dirty(cell);
            cairo_pattern_t* pattern = cairo_pattern_create_for_surface(cell);
            // The cell repeats without smoothing, and its origin is the device origin, so fills
            // placed side by side line up.
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
            cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
            cairo_set_source(cr_, pattern);
            cairo_pattern_destroy(pattern);
            cairo_surface_destroy(cell);
            return true;
        }
        case BS_PATTERN:
        case BS_DIBPATTERN:
        case BS_DIBPATTERNPT: {
            const Pattern& p = brush.pattern;
            // A pattern whose pixel count does not match its size, or whose surface cannot be
            // made, is drawn as the solid brush colour instead.
            if (p.width <= 0 || p.height <= 0 ||
                p.pixels.size() != std::size_t(p.width) * std::size_t(p.height)) {
                setSource(brush.color);
                return true;
            }
            cairo_surface_t* cell =
                cairo_image_surface_create(CAIRO_FORMAT_RGB24, p.width, p.height);
            if (cairo_surface_status(cell) != CAIRO_STATUS_SUCCESS) {
                cairo_surface_destroy(cell);
                setSource(brush.color);
                return true;
            }
            unsigned char* data = cairo_image_surface_get_data(cell);
            const int stride = cairo_image_surface_get_stride(cell);
            // Each pattern pixel is copied as four bytes into Cairo's row, which may be padded to
            // a wider stride.
            for (int y = 0; y < p.height; ++y)
                std::memcpy(data + y * stride, p.pixels.data() + std::size_t(y) * p.width,
                            std::size_t(p.width) * 4);
            cairo_surface_mark_dirty(cell);
            cairo_pattern_t* pattern = cairo_pattern_create_for_surface(cell);
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
            cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
            cairo_set_source(cr_, pattern);
            cairo_pattern_destroy(pattern);
            cairo_surface_destroy(cell);
            return true;
        }
        default:
            setSource(brush.color);
            return true;
    }
}

// ---- Painting with raster operations ---------------------------------------------

bool DeviceContext::paint(const std::function<void(cairo_t*)>& addPath, bool fill, bool stroke) {
    // R2_NOP draws nothing and reports success.
    if (state_.rop2 == R2_NOP) return true;
    auto draw = [&](cairo_t* cr) {
        cairo_new_path(cr);
        addPath(cr);
        // The fill comes first so the outline lies over it. The preserve calls keep the path for
        // the stroke, and the final new_path leaves no path behind.
        if (fill && setBrushSource(state_.brush)) {
            cairo_set_fill_rule(cr, state_.polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING
                                                                   : CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill_preserve(cr);
        }
        if (stroke && setPenSource()) cairo_stroke_preserve(cr);
        cairo_new_path(cr);
    };
    applyClip();
    // R2_COPYPEN needs no read of the target, so Cairo draws directly.
    if (state_.rop2 == R2_COPYPEN) {
        draw(cr_);
    } else {
        paintWithRop2(draw);
    }
    return true;
}

void DeviceContext::paintWithRop2(const std::function<void(cairo_t*)>& draw) {
    // The drawing goes to a transparent scratch surface through the same
    // context settings, so pens and brushes behave the same; the pixels it
    // covers are then combined with the target.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    // If the scratch surface cannot be made, nothing is drawn, though paint still reports success.
    if (cairo_surface_status(scratch) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(scratch);
        return;
    }
    cairo_t* target = cr_;
    // cr_ is swapped for the scratch context so that the pen and brush helpers set their sources
    // there; it is put back after drawing.
    cr_ = cairo_create(scratch);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    // SOURCE writes colours with their alpha instead of blending, so the alpha byte marks exactly
    // the covered pixels. With antialiasing off this is all or nothing, and the transparent gaps
    // of a hatched brush stay uncovered.
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    // The clip must be applied to each context in turn, which is why the dirty flag is set both
    // before and after.
    clipDirty_ = true;
    applyClip();
    draw(cr_);
    cairo_destroy(cr_);
    cr_ = target;
    clipDirty_ = true;

    cairo_surface_flush(scratch);
    cairo_surface_flush(surface_);
    const unsigned char* from = cairo_image_surface_get_data(scratch);
    const int fromStride = cairo_image_surface_get_stride(scratch);
    unsigned char* to = cairo_image_surface_get_data(surface_);
    const int toStride = cairo_image_surface_get_stride(surface_);
    for (int y = 0; y < height_; ++y) {
        auto* src = reinterpret_cast<const std::uint32_t*>(from + std::size_t(y) * fromStride);
        auto* dst = reinterpret_cast<std::uint32_t*>(to + std::size_t(y) * toStride);
        // Only covered pixels are combined, and rop2Combine drops the scratch alpha byte.
        for (int x = 0; x < width_; ++x)
            if (src[x] >> 24) dst[x] = rop2Combine(state_.rop2, src[x], dst[x]);
    }
    cairo_surface_mark_dirty(surface_);
    cairo_surface_destroy(scratch);
}

void DeviceContext::rasterOp(const Rect& device, std::uint32_t rop,
                             const std::function<std::uint32_t(int, int)>& source,
                             bool usesPattern) {
    // The raster code is bits 16 to 23 of the operation.
    const std::uint8_t code = (rop >> 16) & 0xFF;
    const std::vector<Rect> parts = clipRectsWithin(device);
    if (parts.empty()) return;
    // The brush is rendered once over the target rectangle to read the pattern
    // pixel by pixel.
    cairo_surface_t* patternSurface = nullptr;
    // The pattern surface covers only the part of the target that lies on the surface. Its pixel
    // (0, 0) is device pixel (box.left, box.top).
    const Rect box = intersect(device, {0, 0, width_, height_});
    if (usesPattern) {
        patternSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.right - box.left,
                                                    box.bottom - box.top);
        cairo_t* cr = cairo_create(patternSurface);
        std::swap(cr, cr_);
        const bool painted = setBrushSource(state_.brush);
        if (painted) {
            // Keep the brush aligned to the device origin.
            cairo_pattern_t* p = cairo_get_source(cr_);
            cairo_matrix_t m;
            // Shifting the pattern by the box origin keeps surface brushes tiled from the device
            // origin rather than from the box corner; solid colours need no matrix.
            cairo_matrix_init_translate(&m, box.left, box.top);
            if (cairo_pattern_get_type(p) == CAIRO_PATTERN_TYPE_SURFACE)
                cairo_pattern_set_matrix(p, &m);
            cairo_paint(cr_);
        }
        std::swap(cr, cr_);
        cairo_destroy(cr);
        cairo_surface_flush(patternSurface);
        if (!painted) {  // a null brush paints nothing
            cairo_surface_destroy(patternSurface);
            return;
        }
    }
    cairo_surface_flush(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    const unsigned char* pat =
        patternSurface ? cairo_image_surface_get_data(patternSurface) : nullptr;
    const int patStride = patternSurface ? cairo_image_surface_get_stride(patternSurface) : 0;
    for (const Rect& r : parts) {
        for (int y = r.top; y < r.bottom; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
            auto* patRow = pat ? reinterpret_cast<const std::uint32_t*>(
                                     pat + std::size_t(y - box.top) * patStride)
                               : nullptr;
            for (int x = r.left; x < r.right; ++x) {
                // A missing pattern or source reads as 0, which matters only for codes that depend
                // on it. The source callback receives device coordinates.
                const std::uint32_t p = patRow ? patRow[x - box.left] & 0xFFFFFF : 0;
                const std::uint32_t s = source ? source(x, y) : 0;
                row[x] = ternaryCombine(code, p, s, row[x]);
            }
        }
    }
    // The pixels were changed outside Cairo.
    cairo_surface_mark_dirty(surface_);
    if (patternSurface) cairo_surface_destroy(patternSurface);
}

// ---- Shapes ---------------------------------------------------------------------

bool DeviceContext::lineTo(int x, int y) {
    // Both ends are mapped before the current position moves to the end point, and the move
    // happens even when nothing is drawn.
    const Point a = toDevice(state_.current);
    const Point b = toDevice({x, y});
    state_.current = {x, y};
    return paint(
        [&](cairo_t* cr) {
            // Half-pixel offsets put the line on pixel centres, so a one-pixel line covers a
            // single row or column of pixels.
            cairo_move_to(cr, a.x + 0.5, a.y + 0.5);
            cairo_line_to(cr, b.x + 0.5, b.y + 0.5);
        },
        false, true);
}

bool DeviceContext::polyline(const Point* points, int count) {
    // Zero or one point draws nothing and succeeds, while a negative count fails. The first
    // line_to, made with no current point, acts as a move.
    if (count < 2) return count >= 0;
    return paint(
        [&](cairo_t* cr) {
            for (int i = 0; i < count; ++i) {
                const Point d = toDevice(points[i]);
                cairo_line_to(cr, d.x + 0.5, d.y + 0.5);
            }
        },
        false, true);
}

bool DeviceContext::polyPolygon(const Point* points, const int* counts, int polygons) {
    return paint(
        [&](cairo_t* cr) {
            const Point* p = points;
            for (int k = 0; k < polygons; ++k) {
                // Polygons with fewer than two points are skipped, but their points are still
                // stepped over; negative counts step over none.
                if (counts[k] >= 2) {
                    for (int i = 0; i < counts[k]; ++i) {
                        const Point d = toDevice(p[i]);
                        if (i == 0)
                            cairo_move_to(cr, d.x + 0.5, d.y + 0.5);
                        else
                            cairo_line_to(cr, d.x + 0.5, d.y + 0.5);
                    }
                    cairo_close_path(cr);
                }
                p += std::max(counts[k], 0);
            }
        },
        true, true);
}

bool DeviceContext::rectangle(const Rect& r) {
    const Rect d = toDeviceRect(r);
    if (empty(d)) return true;
    const bool pen = (state_.pen.style & 0x0F) != PS_NULL;
    // Outlines run through the centres of the edge pixels, right and bottom
    // edges excluded as in GDI.
    const double inset = pen ? 0.5 : 0.0;
    // For example, take device {10,10,20,20} with a pen. The path runs from 10.5 to 19.5, so the
    // one-pixel outline covers pixels 10 to 19. Without a pen the fill covers the same pixels.
    return paint(
        [&](cairo_t* cr) {
            cairo_rectangle(cr, d.left + inset, d.top + inset, d.right - d.left - 2 * inset,
                            d.bottom - d.top - 2 * inset);
        },
        true, true);
}

namespace {
void ellipticArc(cairo_t* cr, double cx, double cy, double rx, double ry, double a0, double a1,
                 bool negative) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // The path is traced on a unit circle in scaled space, and restoring the matrix keeps the path
    // already added. A tiny lower bound keeps the matrix invertible when a radius is zero.
    cairo_scale(cr, std::max(rx, 1e-3), std::max(ry, 1e-3));
    if (negative)
        cairo_arc_negative(cr, 0, 0, 1, a0, a1);
    else
        cairo_arc(cr, 0, 0, 1, a0, a1);
    cairo_restore(cr);
}
}  // namespace

bool DeviceContext::roundRect(const Rect& r, int width, int height) {
    const Rect d = toDeviceRect(r);
    if (empty(d)) return true;
    const double inset = (state_.pen.style & 0x0F) != PS_NULL ? 0.5 : 0.0;
    const double l = d.left + inset, t = d.top + inset, rr = d.right - inset, b = d.bottom - inset;
    // width and height are the corner ellipse's diameters, halved and capped at half the box.
    const double rx = std::min(std::fabs(width * scaleX()) / 2, (rr - l) / 2);
    const double ry = std::min(std::fabs(height * scaleY()) / 2, (b - t) / 2);
    constexpr double pi = std::numbers::pi;
    return paint(
        [&](cairo_t* cr) {
            // Corners under half a pixel are drawn as a plain rectangle.
            if (rx < 0.5 || ry < 0.5) {
                cairo_rectangle(cr, l, t, rr - l, b - t);
                return;
            }
            // Corners are traced from top-right round to top-left, and each arc is joined to the
            // previous one by a straight edge.
            ellipticArc(cr, rr - rx, t + ry, rx, ry, -pi / 2, 0, false);
            ellipticArc(cr, rr - rx, b - ry, rx, ry, 0, pi / 2, false);
            ellipticArc(cr, l + rx, b - ry, rx, ry, pi / 2, pi, false);
            ellipticArc(cr, l + rx, t + ry, rx, ry, pi, 3 * pi / 2, false);
            cairo_close_path(cr);
        },
        true, true);
}

bool DeviceContext::ellipse(const Rect& r) {
    const Rect d = toDeviceRect(r);
    if (empty(d)) return true;
    const double inset = (state_.pen.style & 0x0F) != PS_NULL ? 0.5 : 0.0;
    const double cx = (d.left + d.right) / 2.0, cy = (d.top + d.bottom) / 2.0;
    // The pen inset shrinks the radii by half a pixel so that the outline stays inside the box.
    const double rx = (d.right - d.left) / 2.0 - inset, ry = (d.bottom - d.top) / 2.0 - inset;
    return paint(
        [&](cairo_t* cr) {
            ellipticArc(cr, cx, cy, rx, ry, 0, 2 * std::numbers::pi, false);
            cairo_close_path(cr);
        },
        true, true);
}

bool DeviceContext::arc(ArcKind kind, const Rect& r, Point start, Point end) {
    const Rect d = toDeviceRect(r);
    if (empty(d)) return true;
    const double inset = (state_.pen.style & 0x0F) != PS_NULL ? 0.5 : 0.0;
    const double cx = (d.left + d.right) / 2.0, cy = (d.top + d.bottom) / 2.0;
    const double rx = (d.right - d.left) / 2.0 - inset, ry = (d.bottom - d.top) / 2.0 - inset;
    if (rx <= 0 || ry <= 0) return true;
    const Point s = toDevice(start), e = toDevice(end);
    // Angles come from the radial points scaled by the radii, so a point on the ellipse gives its
    // own parameter angle.
    const double a0 = std::atan2((s.y - cy) / ry, (s.x - cx) / rx);
    double a1 = std::atan2((e.y - cy) / ry, (e.x - cx) / rx);
    // Arcs run counter-clockwise in logical space; on a y-down device without a
    // mirrored axis that is towards smaller angles.
    const bool mirrored = (scaleX() < 0) != (scaleY() < 0);
    // Equal angles mean a full ellipse, one whole turn in the drawing direction.
    if (a0 == a1) a1 += mirrored ? 2 * std::numbers::pi : -2 * std::numbers::pi;
    return paint(
        [&](cairo_t* cr) {
            // A pie starts at the centre and a chord is closed straight across; only these two
            // kinds are filled.
            if (kind == ArcKind::Pie) cairo_move_to(cr, cx, cy);
            ellipticArc(cr, cx, cy, rx, ry, a0, a1, !mirrored);
            if (kind != ArcKind::Arc) cairo_close_path(cr);
        },
        kind != ArcKind::Arc, true);
}

ColorRef DeviceContext::setPixel(int x, int y, ColorRef color) {
    const Point d = toDevice({x, y});
    // The clip test also rejects points off the surface, since clipRectsWithin cuts to it. The
    // pixel is written directly, without the ROP2 mode, and the colour is returned without its top
    // byte.
    if (clipRectsWithin({d.x, d.y, d.x + 1, d.y + 1}).empty()) return CLR_INVALID;
    cairo_surface_flush(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    reinterpret_cast<std::uint32_t*>(data + std::size_t(d.y) * stride)[d.x] = pixelOf(color);
    cairo_surface_mark_dirty_rectangle(surface_, d.x, d.y, 1, 1);
    return color & 0xFFFFFF;
}

bool DeviceContext::fillRect(const Rect& logical, const Brush& brush) {
    // Fills with the given brush, not the selected one, with no pen and no ROP2 mode; the
    // rectangle leaves its right and bottom edges out.
    const Rect d = toDeviceRect(logical);
    if (empty(d)) return true;
    applyClip();
    if (!setBrushSource(brush)) return true;
    cairo_new_path(cr_);
    cairo_rectangle(cr_, d.left, d.top, d.right - d.left, d.bottom - d.top);
    cairo_fill(cr_);
    return true;
}

// ---- Bitmaps ----------------------------------------------------------------------

bool DeviceContext::patBlt(int x, int y, int width, int height, std::uint32_t rop) {
    const Rect d =
        toDeviceRect({x, y, int(std::int64_t(x) + width), int(std::int64_t(y) + height)});
    if (empty(d)) return true;
    // By ternaryCombine's bit rule, 0x00 is black, 0xFF is white and 0xF0 is the pattern alone, so
    // with a solid brush these three become plain fills.
    const std::uint8_t code = (rop >> 16) & 0xFF;
    // Solid fills are plain Cairo fills; the rest is done on the pixels.
    if (code == 0x00 || code == 0xFF || (code == 0xF0 && state_.brush.style == BS_SOLID)) {
        applyClip();
        setSource(code == 0x00 ? 0 : code == 0xFF ? rgb(255, 255, 255) : state_.brush.color);
        cairo_new_path(cr_);
        cairo_rectangle(cr_, d.left, d.top, d.right - d.left, d.bottom - d.top);
        cairo_fill(cr_);
        return true;
    }
    // 0xF0 with a non-solid brush is a brush fill. 0xAA leaves the target as it is and draws
    // nothing.
    if (code == 0xF0 || code == 0xAA) {
        if (code == 0xF0) fillRect({x, y, x + width, y + height}, state_.brush);
        return true;
    }
    // Every other code reads and combines pixels, and patBlt has no source.
    rasterOp(d, rop, nullptr, ropUsesPattern(code));
    return true;
}

bool DeviceContext::stretchDib(int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                               int ySrc, int srcWidth, int srcHeight,
                               std::span<const std::uint8_t> packedDib, int usage,
                               std::uint32_t rop) {
    const auto dib = DibView::parse(packedDib, usage);
    // An unparsable DIB fails, while a zero size draws nothing but succeeds.
    if (!dib) return false;
    if (!srcWidth || !srcHeight || !destWidth || !destHeight) return true;
    const Point p0 = toDevice({xDest, yDest});
    const Point p1 =
        toDevice({int(std::int64_t(xDest) + destWidth), int(std::int64_t(yDest) + destHeight)});
    const Rect d = normalized({p0.x, p0.y, p1.x, p1.y});
    if (empty(d)) return true;
    // Source rows are counted from the bottom in a bottom-up DIB.
    const std::int64_t topRow =
        dib->bottomUp() ? std::int64_t(dib->height()) - ySrc - srcHeight : std::int64_t(ySrc);
    const double spanX = p1.x - p0.x, spanY = p1.y - p0.y;
    // topRow measures from the top, so for a bottom-up DIB with height 100, ySrc 10 and srcHeight
    // 20 the band starts at row 70.
    auto source = [&](int x, int y) -> std::uint32_t {
        // Each device pixel centre picks its nearest source pixel. With p0.x 0, a 200-pixel span
        // and srcWidth 100, pixel 5 gives u = 5.5/200 and source column xSrc + 2. Negative spans
        // mirror the image, and reads past the DIB clamp to its edge pixels.
        const double u = (x + 0.5 - p0.x) / spanX;
        const double v = (y + 0.5 - p0.y) / spanY;
        const std::int64_t sx = xSrc + std::int64_t(std::floor(u * srcWidth));
        const std::int64_t sy = topRow + std::int64_t(std::floor(v * srcHeight));
        return dib->at(int(std::clamp<std::int64_t>(sx, 0, dib->width() - 1)),
                       int(std::clamp<std::int64_t>(sy, 0, dib->height() - 1)));
    };
    const std::uint8_t code = (rop >> 16) & 0xFF;
    if (code == 0xCC) {  // SRCCOPY: no need to read the target
        // The copy is written straight into the clipped target pixels, with no pattern involved.
        const std::vector<Rect> parts = clipRectsWithin(d);
        if (parts.empty()) return true;
        cairo_surface_flush(surface_);
        unsigned char* data = cairo_image_surface_get_data(surface_);
        const int stride = cairo_image_surface_get_stride(surface_);
        for (const Rect& r : parts)
            for (int y = r.top; y < r.bottom; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
                for (int x = r.left; x < r.right; ++x) row[x] = source(x, y);
            }
        cairo_surface_mark_dirty(surface_);
        return true;
    }
    // The source callback is passed only when the operation depends on it.
    rasterOp(d, rop, ropUsesSource(code) ? std::function<std::uint32_t(int, int)>(source) : nullptr,
             ropUsesPattern(code));
    return true;
}

// ---- Text --------------------------------------------------------------------------

bool DeviceContext::extTextOut(int x, int y, std::uint32_t options, const Rect* rect,
                               std::string_view text, const int* dx) {
    // The lasting clip is applied before the save. Everything drawText adds, such as the
    // ETO_CLIPPED clip, the font, the translation and the rotation, is undone by the restore.
    applyClip();
    cairo_save(cr_);
    drawText(x, y, options, rect, text, dx);
    cairo_restore(cr_);
    return true;
}

void DeviceContext::drawText(int x, int y, std::uint32_t options, const Rect* rect,
                             std::string_view text, const int* dx) {
    // The opaque rectangle is filled before the clip is added, so it is drawn whole.
    if (rect && (options & ETO_OPAQUE)) {
        const Rect d = toDeviceRect(*rect);
        setSource(state_.bkColor);
        cairo_rectangle(cr_, d.left, d.top, d.right - d.left, d.bottom - d.top);
        cairo_fill(cr_);
    }
    if (rect && (options & ETO_CLIPPED)) {
        const Rect d = toDeviceRect(*rect);
        cairo_rectangle(cr_, d.left, d.top, d.right - d.left, d.bottom - d.top);
        cairo_clip(cr_);
    }
    if (text.empty()) return;

    const Font& font = state_.font;
    // The face name is stored in the font's code page and is converted for Cairo.
    std::string face = font.face.empty() ? std::string("sans-serif")
                                         : convert(codePageOf(font.charset), font.face);
    cairo_select_font_face(cr_, face.c_str(),
                           font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           font.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // A negative height gives the em size directly. A positive one gives the cell height, so the
    // em is scaled until ascent plus descent match it: height 20 with extents of 25 at size 20
    // gives em 16. A zero height falls back on 13 pixels.
    const double height = std::fabs(font.height * scaleY());
    double em = 13;
    if (font.height < 0) {
        em = height;
    } else if (font.height > 0) {
        // A positive height is the whole cell (ascent + descent).
        cairo_set_font_size(cr_, height);
        cairo_font_extents_t cell;
        cairo_font_extents(cr_, &cell);
        em = cell.ascent + cell.descent > 0 ? height * height / (cell.ascent + cell.descent)
                                            : height;
    }
    if (em < 0.5) return;  // too small to leave a mark
    // Caps absurdly large sizes.
    em = std::min(em, 1e5);
    cairo_set_font_size(cr_, em);
    cairo_font_extents_t fe;
    cairo_font_extents(cr_, &fe);

    const std::vector<Glyph> glyphs = decodeText(font.charset, text);
    // Pen positions of each glyph along the baseline, in device pixels.
    std::vector<double> offsets(glyphs.size() + 1, 0.0);
    // With dx, a glyph advances by the sum of its bytes' widths, so a two-byte glyph with dx 8 and
    // 8 moves 16 logical units, scaled to device. Without dx, Cairo's advance plus the extra
    // character spacing is used.
    const double sx = scaleX();
    const double direction = sx < 0 ? -1.0 : 1.0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        double advance;
        if (dx) {
            std::int64_t units = 0;
            for (std::size_t b = 0; b < glyphs[i].byteCount; ++b)
                units += dx[glyphs[i].firstByte + b];
            advance = units * std::fabs(sx);
        } else {
            cairo_text_extents_t te;
            cairo_text_extents(cr_, glyphs[i].utf8.c_str(), &te);
            advance = te.x_advance + state_.charExtra * std::fabs(sx);
        }
        offsets[i + 1] = offsets[i] + advance;
    }
    const double total = offsets.back();

    Point reference{x, y};
    // With TA_UPDATECP the current position replaces x and y.
    if (state_.textAlign & TA_UPDATECP) reference = state_.current;
    const Point origin = toDevice(reference);
    double ox = 0;
    // Centred and right alignment move the start back by half or all of the run's width.
    switch (state_.textAlign & 6) {
        case TA_CENTER:
            ox = -total / 2;
            break;
        case TA_RIGHT:
            ox = -total;
            break;
        default:
            break;
    }
    double oy = fe.ascent;  // TA_TOP
    // The whole of TA_BASELINE is tested before any TA_BOTTOM bit, so this order decides which
    // wins if the two share bits. The default top alignment drops the baseline by the ascent.
    if ((state_.textAlign & TA_BASELINE) == TA_BASELINE)
        oy = 0;
    else if (state_.textAlign & TA_BOTTOM)
        oy = -fe.descent;
    if (state_.textAlign & TA_UPDATECP) {
        // The device width is turned back into logical units. Right alignment moves the current
        // position backward, centred text leaves it where it is, and a mirrored x axis reverses
        // the step.
        const int advance = roundToInt(total / std::fabs(sx == 0 ? 1 : sx));
        const int moved = (state_.textAlign & 6) == TA_RIGHT ? -advance : advance;
        if ((state_.textAlign & 6) != TA_CENTER)
            state_.current.x = int(std::int64_t(state_.current.x) + moved * int(direction));
    }

    cairo_translate(cr_, origin.x, origin.y);
    // Escapement is in tenths of a degree counter-clockwise, and y grows downward, so the angle is
    // negated: 900 turns the text to run upward.
    if (font.escapement) cairo_rotate(cr_, -font.escapement * std::numbers::pi / 1800.0);
    if (direction < 0) {
        // A mirrored x axis runs text right to left: place from the far end.
        ox = -ox - total;
    }
    // No second background is drawn when ETO_OPAQUE has already filled the rectangle.
    if (state_.bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE))) {
        setSource(state_.bkColor);
        cairo_rectangle(cr_, ox, oy - fe.ascent, total, fe.ascent + fe.descent);
        cairo_fill(cr_);
    }
    setSource(state_.textColor);
    // Without custom spacing and in the normal direction, the run is drawn in one call with
    // Cairo's own spacing. Otherwise each glyph is placed at its own offset, counted from the far
    // end when the axis is mirrored.
    if (!dx && state_.charExtra == 0 && direction > 0) {
        std::string all;
        for (const Glyph& g : glyphs) all += g.utf8;
        cairo_move_to(cr_, ox, oy);
        cairo_show_text(cr_, all.c_str());
    } else {
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            const double at = direction > 0 ? offsets[i] : total - offsets[i + 1];
            cairo_move_to(cr_, ox + at, oy);
            cairo_show_text(cr_, glyphs[i].utf8.c_str());
        }
    }
    // The line thickness is em/18 rounded, and at least 1, so em 36 gives 2.
    const double thickness = std::max(1.0, std::round(em / 18));
    if (font.underline) {
        cairo_rectangle(cr_, ox, oy + std::max(1.0, fe.descent / 3), total, thickness);
        cairo_fill(cr_);
    }
    if (font.strikeOut) {
        cairo_rectangle(cr_, ox, oy - fe.ascent / 3, total, thickness);
        cairo_fill(cr_);
    }
}

}  // namespace lanterra::gdi
