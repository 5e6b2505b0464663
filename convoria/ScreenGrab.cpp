/*
 * Reads a window's pixels from the X server over xcb and unpacks them into a bitmap. grabWindow
 * connects to $DISPLAY, gets the screen's pixel layout from findLayout and clips the window to the
 * screen. It then requests the root window's image over that rectangle in strips, checking the
 * cancel flag before each one. convertRows unpacks each strip with channel, using the layout's
 * masks, byte order, bits per pixel and row padding. Because the root is read, whatever is shown
 * on top of the window's area is what is captured.
 */
#include "convoria/ScreenGrab.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <memory>

#include "convoria/include/convoria.h"

namespace lanterra::imgconv {

namespace {

// xcb replies are allocated with malloc, so Reply frees them with free.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

struct ConnectionCloser {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// A server reply is split into strips of this many bytes at most, so that a
// large screen neither needs one huge reply nor waits long for a cancel.
constexpr size_t kStripBytes = 4u << 20;

// Extracts one colour from a packed pixel and scales it to 8 bits. For the 5-bit mask 0xF800 the
// shift is 11; a full value of 31 is repeated to 1023 over 10 bits, and 1023 >> 2 gives 255, while
// 16 gives 528 >> 2 = 132.
uint8_t channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask);
    uint32_t value = (pixel & mask) >> shift;
    // A channel of 8 bits or more keeps its top 8 bits, so a 10-bit value is shifted right by 2.
    if (width >= 8) return static_cast<uint8_t>(value >> (width - 8));
    // Widen by repeating the high bits, so that full scale stays 255.
    uint32_t wide = 0;
    for (int filled = 0; filled < 8; filled += width) wide = (wide << width) | value;
    const int total = ((8 + width - 1) / width) * width;
    return static_cast<uint8_t>(wide >> (total - 8));
}

// Takes the bits per pixel and row padding of the pixmap format for the root depth (the last one
// listed if several match), the server's byte order and the root visual's masks. It returns false
// if the root visual is missing or is not true or direct colour, or if the layout is not
// supported.
bool findLayout(const xcb_setup_t* setup, const xcb_screen_t* screen, PixelLayout& layout) {
    bool haveFormat = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == screen->root_depth) {
            layout.bitsPerPixel = it.data->bits_per_pixel;
            layout.scanlinePad = it.data->scanline_pad;
            haveFormat = true;
        }
    }
    layout.bigEndian = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem;
         xcb_depth_next(&depths)) {
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals)) {
            const xcb_visualtype_t* v = visuals.data;
            if (v->visual_id != screen->root_visual) continue;
            if (v->_class != XCB_VISUAL_CLASS_TRUE_COLOR &&
                v->_class != XCB_VISUAL_CLASS_DIRECT_COLOR) {
                return false;
            }
            layout.redMask = v->red_mask;
            layout.greenMask = v->green_mask;
            layout.blueMask = v->blue_mask;
            return haveFormat && isSupported(layout);
        }
    }
    return false;
}

}  // namespace

// convertRows handles only 16, 24 or 32 bits per pixel, padding of 8, 16 or 32 bits, and three
// nonzero masks.
bool isSupported(const PixelLayout& layout) {
    const bool bppOk =
        layout.bitsPerPixel == 16 || layout.bitsPerPixel == 24 || layout.bitsPerPixel == 32;
    const bool padOk =
        layout.scanlinePad == 8 || layout.scanlinePad == 16 || layout.scanlinePad == 32;
    return bppOk && padOk && layout.redMask && layout.greenMask && layout.blueMask;
}

size_t rowBytes(const PixelLayout& layout, int width) {
    const size_t bits = static_cast<size_t>(width) * static_cast<size_t>(layout.bitsPerPixel);
    const size_t pad = static_cast<size_t>(layout.scanlinePad);
    // Rounds the row's bits up to the padding: 1366 pixels at 24 bits give 32784 bits, which
    // rounds up to 32800 with 32-bit padding, so 4100 bytes.
    return (bits + pad - 1) / pad * pad / 8;
}

bool convertRows(const uint8_t* data, size_t length, const PixelLayout& layout, int width, int rows,
                 int firstRow, imaging::Bitmap& out) {
    const size_t stride = rowBytes(layout, width);
    // A reply shorter than the rows it should hold is refused. out must already be allocated to
    // cover rows firstRow to firstRow + rows - 1.
    if (rows <= 0 || width <= 0 || length < stride * static_cast<size_t>(rows)) return false;
    const int bytesPerPixel = layout.bitsPerPixel / 8;
    for (int y = 0; y < rows; ++y) {
        const uint8_t* src = data + stride * static_cast<size_t>(y);
        for (int x = 0; x < width; ++x, src += bytesPerPixel) {
            uint32_t pixel = 0;
            for (int b = 0; b < bytesPerPixel; ++b) {
                // The bytes are gathered most significant first, so on a little-endian server the
                // pixel's last byte is read first.
                const int at = layout.bigEndian ? b : bytesPerPixel - 1 - b;
                pixel = (pixel << 8) | src[at];
            }
            // The channels are passed as blue, green, red, in that order.
            out.set(x, firstRow + y,
                    {channel(pixel, layout.blueMask), channel(pixel, layout.greenMask),
                     channel(pixel, layout.redMask)});
        }
    }
    return true;
}

int grabWindow(uint32_t window, imaging::Bitmap& out, const std::atomic<bool>& cancel) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return PJCAPTURE_NO_DISPLAY;
    int screenNumber = 0;
    // screenNumber receives the screen named in the display string.
    std::unique_ptr<xcb_connection_t, ConnectionCloser> conn(xcb_connect(display, &screenNumber));
    if (!conn || xcb_connection_has_error(conn.get())) return PJCAPTURE_NO_DISPLAY;
    xcb_connection_t* c = conn.get();

    const xcb_setup_t* setup = xcb_get_setup(c);
    auto screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) return PJCAPTURE_NO_DISPLAY;
    const xcb_screen_t* screen = screens.data;
    PixelLayout layout;
    if (!findLayout(setup, screen, layout)) return PJCAPTURE_NO_DISPLAY;

    int x = 0, y = 0;
    int width = screen->width_in_pixels, height = screen->height_in_pixels;
    // A window of 0, or the root itself, captures the whole screen; any other window must be
    // mapped and viewable.
    if (window != 0 && window != screen->root) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
            return PJCAPTURE_NO_WINDOW;
        }
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        // The window's origin in root coordinates is needed because the image is read from the
        // root.
        Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, window, screen->root, 0, 0), nullptr));
        if (!geometry || !origin) return PJCAPTURE_NO_WINDOW;
        // Clip to the screen: only what is shown can be read from it.
        const int left = std::max<int>(origin->dst_x, 0);
        const int top = std::max<int>(origin->dst_y, 0);
        const int right = std::min<int>(origin->dst_x + geometry->width, width);
        const int bottom = std::min<int>(origin->dst_y + geometry->height, height);
        if (right <= left || bottom <= top) return PJCAPTURE_NO_WINDOW;
        x = left, y = top, width = right - left, height = bottom - top;
    }

    imaging::Bitmap picture;
    if (int r = picture.allocate(width, height); r != imaging::kOk) return PJCAPTURE_NO_DISPLAY;
    // Rows per strip are 4 MiB divided by the row size, with at least 1. A 1920-wide screen at 32
    // bits per pixel has 7680-byte rows, so each request covers 546 rows.
    const int stripRows = std::max<int>(
        1, static_cast<int>(kStripBytes / std::max<size_t>(1, rowBytes(layout, width))));
    for (int row = 0; row < height; row += stripRows) {
        // The flag is checked before each strip, so a cancel waits for at most one request.
        if (cancel.load()) return PJCAPTURE_CANCELLED;
        const int rows = std::min(stripRows, height - row);
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<int16_t>(x),
                          static_cast<int16_t>(y + row), static_cast<uint16_t>(width),
                          static_cast<uint16_t>(rows), ~0u),
            &error));
        // The error is freed without being examined; a missing reply alone decides the result.
        std::free(error);
        if (!image) return PJCAPTURE_NO_WINDOW;
        const uint8_t* data = xcb_get_image_data(image.get());
        const size_t length = static_cast<size_t>(xcb_get_image_data_length(image.get()));
        if (!convertRows(data, length, layout, width, rows, row, picture)) {
            return PJCAPTURE_NO_DISPLAY;
        }
    }
    out = std::move(picture);
    return PJCAPTURE_OK;
}

}  // namespace lanterra::imgconv
