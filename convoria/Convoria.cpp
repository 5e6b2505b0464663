// The exported entries of libconvoria.so. Each one catches everything: no
// exception may cross into a caller that is not C++.
#include "convoria/include/convoria.h"

#include <atomic>
#include <mutex>

#include "convoria/Conversion.h"
#include "convoria/WindowCapture.h"
#include "platform/Guarded.h"

using lanterra::imgconv::ImageConversion;
using lanterra::imgconv::WindowCapture;

namespace {

// Holds a PJCONV_QUALITY_ code, not a factor. It is atomic because the capture entry reads it
// without the conversion mutex while PJConvSetImageQuality writes it.
std::atomic<int> g_quality{PJCONV_QUALITY_NORMAL};

// Never gives -1, because g_quality only ever holds codes that qualityFactorFor accepts.
int qualityFactor() {
    return lanterra::imgconv::qualityFactorFor(g_quality.load());
}

// Function-local statics: made on first use, so after the file-system port
// they rely on, and destroyed before it at unload (removing the temporary file).
std::mutex& conversionMutex() {
    static std::mutex m;
    return m;
}
ImageConversion& conversion() {
    static ImageConversion c;
    return c;
}
WindowCapture& windowCapture() {
    static WindowCapture w;
    return w;
}

using lanterra::guarded;

}  // namespace

extern "C" {

CONVORIA_API int PjConvOpenFile(const char* path, int rotation, int screenWidth, int screenHeight) {
    return guarded(PJCONV_NO_MEMORY, [&] {
        std::lock_guard<std::mutex> lock(conversionMutex());
        // A null or empty path closes the current conversion and reports PJCONV_NO_FILE.
        if (!path || !*path) {
            conversion().close();
            return static_cast<int>(PJCONV_NO_FILE);
        }
        return conversion().open(path, rotation, qualityFactor(), screenWidth, screenHeight);
    });
}

CONVORIA_API int PjConvGetInformation(PjConvFileInformation* info) {
    return guarded(PJCONV_NO_MEMORY, [&] {
        // The pointer is checked before the lock is taken; the record is filled while the lock is
        // held.
        if (!info) return static_cast<int>(PJCONV_BAD_ARGUMENT);
        std::lock_guard<std::mutex> lock(conversionMutex());
        return conversion().information(*info);
    });
}

CONVORIA_API int PjConvSetImageSize(int width, int height) {
    return guarded(PJCONV_NO_MEMORY, [&] {
        std::lock_guard<std::mutex> lock(conversionMutex());
        return conversion().setSize(width, height, qualityFactor());
    });
}

CONVORIA_API int PjConvCloseFile(void) {
    return guarded(PJCONV_OK, [&] {
        std::lock_guard<std::mutex> lock(conversionMutex());
        return conversion().close();
    });
}

CONVORIA_API int PJConvCaptureWindow(uint32_t window, const char* path, int width, int height,
                                     int mode) {
    // Capture does not take the conversion mutex; the only state it shares with the file side is
    // the quality setting.
    return guarded(PJCAPTURE_WRITE_FAILED, [&] {
        return windowCapture().capture(window, path, width, height, mode, qualityFactor());
    });
}

CONVORIA_API int PJConvCheckCaptureStatus(int action) {
    return guarded(PJCAPTURE_BAD_ARGUMENT, [&] { return windowCapture().status(action); });
}

CONVORIA_API int PJConvSetImageQuality(int quality) {
    // An unknown code is refused and the current quality stays. A new code applies to the next
    // open, resize or capture, not to a file already written.
    if (lanterra::imgconv::qualityFactorFor(quality) < 0) return PJCAPTURE_BAD_ARGUMENT;
    g_quality = quality;
    return 0;
}

}  // extern "C"
