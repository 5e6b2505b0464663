/*
 * Turns a capture request into an image file. capture checks the path, sizes, mode, extension and
 * drive path before it takes the mutex, then calls run in the caller's thread for PJCAPTURE_WAIT
 * or on worker_ for PJCAPTURE_BACKGROUND. run grabs the pixels with grabWindow and hands them to
 * savePicture, which shrinks them with fitWithin and encodes them in the format the extension
 * chose. running_, cancel_ and lastResult_ are atomics that status reads and writes without the
 * mutex; the mutex is taken only in capture, where it keeps two requests from starting together.
 */
#include "convoria/WindowCapture.h"

#include <algorithm>
#include <cstring>

#include "convoria/Conversion.h"
#include "convoria/ScreenGrab.h"
#include "convoria/include/convoria.h"
#include "imaging/BmpCodec.h"
#include "imaging/Image.h"
#include "imaging/JpegCodec.h"
#include "imaging/PngCodec.h"
#include "imaging/Raster.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PathMap.h"

namespace lanterra::imgconv {

namespace {

// The longest path a caller may name, as its own buffers hold it.
constexpr size_t kMaxPath = 255;

}  // namespace

// The extension counts only when the last dot comes after the last slash or backslash, so
// "C:\a.png\shot" names no format; "JPG" and "jpg" match alike.
int captureFormatOf(std::string_view path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("\\/");
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return 0;
    const std::string_view ext = path.substr(dot + 1);
    if (fs::equalsNoCase(ext, "jpg") || fs::equalsNoCase(ext, "jpeg")) return imaging::kFormatJpeg;
    if (fs::equalsNoCase(ext, "bmp")) return imaging::kFormatBmp;
    if (fs::equalsNoCase(ext, "png")) return imaging::kFormatPng;
    return 0;
}

// Width is bounded first, then height. Example: 320×240 in 160×160 gives height 240*160/320 = 120
// and width 160, and 120 already fits.
void fitWithin(int width, int height, int maxWidth, int maxHeight, int& outWidth, int& outHeight) {
    outWidth = width, outHeight = height;
    if (maxWidth > 0 && outWidth > maxWidth) {
        outHeight = static_cast<int>(static_cast<int64_t>(outHeight) * maxWidth / outWidth);
        outWidth = maxWidth;
    }
    if (maxHeight > 0 && outHeight > maxHeight) {
        // Works from the original width and height, not the first step's result: 100×1000 in 50×50
        // becomes 50×500, then 100*50/1000 = 5 × 50.
        outWidth = static_cast<int>(static_cast<int64_t>(width) * maxHeight / height);
        outHeight = maxHeight;
    }
    // Keeps a thin picture at least one pixel: 1000×1 in 10×10 is 10×0 before the clamp and 10×1
    // after it.
    outWidth = std::max(outWidth, 1);
    outHeight = std::max(outHeight, 1);
}

int savePicture(const imaging::Bitmap& picture, const std::string& drivePath, int format,
                int maxWidth, int maxHeight, int qualityFactor) {
    int w = 0, h = 0;
    fitWithin(picture.width, picture.height, maxWidth, maxHeight, w, h);
    imaging::Bitmap sized;
    const imaging::Bitmap* toSave = &picture;
    // Resamples into the local copy only when the fitted size differs, so an unbounded capture is
    // encoded as grabbed.
    if (w != picture.width || h != picture.height) {
        if (imaging::resize(picture, w, h, imaging::kResizeResample, sized) != imaging::kOk) {
            return PJCAPTURE_WRITE_FAILED;
        }
        toSave = &sized;
    }
    std::string bytes;
    int r = imaging::kErrUnsupported;
    switch (format) {
        case imaging::kFormatJpeg:
            r = imaging::encodeJpeg(*toSave, 24, qualityFactor, {}, bytes);
            break;
        case imaging::kFormatBmp:
            r = imaging::encodeBmp(*toSave, 24, bytes);
            break;
        case imaging::kFormatPng:
            r = imaging::encodePng(*toSave, 24, bytes);
            break;
        default:
            return PJCAPTURE_BAD_FILE_TYPE;
    }
    // A failed resize, encode or write all give the caller the same code; only an unknown format
    // gives PJCAPTURE_BAD_FILE_TYPE.
    if (r != imaging::kOk || !fs::fileSystem().writeFile(drivePath, bytes)) {
        return PJCAPTURE_WRITE_FAILED;
    }
    return PJCAPTURE_OK;
}

WindowCapture::~WindowCapture() {
    // Setting cancel_ before the join lets a running grab stop early instead of running to its
    // end.
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

int WindowCapture::capture(uint32_t window, const char* path, int maxWidth, int maxHeight, int mode,
                           int qualityFactor) {
    if (!path || !*path || maxWidth < 0 || maxHeight < 0 ||
        (mode != PJCAPTURE_WAIT && mode != PJCAPTURE_BACKGROUND)) {
        return PJCAPTURE_BAD_ARGUMENT;
    }
    // "C:\" plus 250 letters plus ".png" is 257 characters, above the 255 allowed.
    if (std::strlen(path) > kMaxPath) return PJCAPTURE_PATH_TOO_LONG;
    const int format = captureFormatOf(path);
    if (format == 0) return PJCAPTURE_BAD_FILE_TYPE;
    std::string drivePath = drivePathOf(path);
    if (drivePath.empty()) return PJCAPTURE_WRITE_FAILED;

    // Every check above returns before the shared state is touched, so a bad request never
    // disturbs a capture that is running.
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) return PJCAPTURE_BUSY;
    // A finished worker is still joinable; it must be joined before worker_ is assigned again,
    // since assigning to a joinable std::thread calls std::terminate.
    if (worker_.joinable()) worker_.join();  // a finished background capture
    cancel_ = false;
    running_ = true;
    if (mode == PJCAPTURE_WAIT) {
        // The lock is still held here, so a second capture call waits on the mutex until this one
        // ends instead of getting PJCAPTURE_BUSY.
        run(window, std::move(drivePath), format, maxWidth, maxHeight, qualityFactor);
        return lastResult_;
    }
    try {
        worker_ = std::thread(&WindowCapture::run, this, window, std::move(drivePath), format,
                              maxWidth, maxHeight, qualityFactor);
    } catch (...) {
        // The thread never started, so running_ is cleared here, or status and every later capture
        // would report PJCAPTURE_BUSY.
        running_ = false;
        return PJCAPTURE_NO_DISPLAY;
    }
    return PJCAPTURE_OK;
}

void WindowCapture::run(uint32_t window, std::string drivePath, int format, int maxWidth,
                        int maxHeight, int qualityFactor) {
    int result = PJCAPTURE_NO_DISPLAY;
    try {
        imaging::Bitmap picture;
        result = grabWindow(window, picture, cancel_);
        // A grab that succeeded after cancel was set still counts as cancelled, so nothing is
        // written.
        if (result == PJCAPTURE_OK && cancel_) result = PJCAPTURE_CANCELLED;
        if (result == PJCAPTURE_OK) {
            result = savePicture(picture, drivePath, format, maxWidth, maxHeight, qualityFactor);
        }
    } catch (...) {
        result = PJCAPTURE_WRITE_FAILED;
    }
    // The result is stored before running_ is cleared, so a status call that sees running_ false
    // reads this capture's result.
    lastResult_ = result;
    running_ = false;
}

int WindowCapture::status(int action) {
    if (action != 0 && action != 1) return PJCAPTURE_BAD_ARGUMENT;
    // The cancel flag is raised only while a capture runs, and capture clears it before each new
    // one.
    if (action == 1 && running_) cancel_ = true;
    return running_ ? PJCAPTURE_BUSY : lastResult_.load();
}

}  // namespace lanterra::imgconv
