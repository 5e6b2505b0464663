// Reading the pixels of the X display. The grab asks the server for what the
// screen shows in the window's rectangle, so a window is captured the way the
// presenter sees it, overlapping windows included.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "imaging/Bitmap.h"

namespace lanterra::imgconv {

// How the server lays out one pixel of a Z-format image.
struct PixelLayout {
    int bitsPerPixel = 32;   // 16, 24 or 32
    int scanlinePad = 32;    // rows are padded to this many bits
    bool bigEndian = false;  // byte order of a pixel
    uint32_t redMask = 0xFF0000;
    uint32_t greenMask = 0x00FF00;
    uint32_t blueMask = 0x0000FF;
};

bool isSupported(const PixelLayout& layout);

// Bytes of one row of width pixels.
size_t rowBytes(const PixelLayout& layout, int width);

// Converts rows of Z-format pixels into out, starting at row firstRow of out
// (already allocated, width at least `width`). false when data is short.
bool convertRows(const uint8_t* data, size_t length, const PixelLayout& layout, int width, int rows,
                 int firstRow, imaging::Bitmap& out);

// Grabs window (0: the root window, the whole screen) of the display named by
// $DISPLAY into out. cancel, when set while the grab runs, stops it. Returns a
// PJCAPTURE_ code.
int grabWindow(uint32_t window, imaging::Bitmap& out, const std::atomic<bool>& cancel);

}  // namespace lanterra::imgconv
