// A capture request from the caller to the image file: arguments checked at
// once, the grab and the write done in the caller's call or on a thread of its
// own, the result kept for the status query.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "imaging/Bitmap.h"

namespace lanterra::imgconv {

// The file type a capture path asks for by its extension: an imaging format
// code (Image.h), or 0 when the extension names none the capture writes.
int captureFormatOf(std::string_view path);

// The size a picture of width × height takes when it must fit in maxWidth ×
// maxHeight (0: no bound that way), its shape kept. Never larger than it was.
void fitWithin(int width, int height, int maxWidth, int maxHeight, int& outWidth, int& outHeight);

// Scales picture to fit and writes it to the drive path in the given format.
// PJCAPTURE_ result.
int savePicture(const imaging::Bitmap& picture, const std::string& drivePath, int format,
                int maxWidth, int maxHeight, int qualityFactor);

class WindowCapture {
  public:
    WindowCapture() = default;
    ~WindowCapture();  // stops a running capture and waits for it
    WindowCapture(const WindowCapture&) = delete;
    WindowCapture& operator=(const WindowCapture&) = delete;

    int capture(uint32_t window, const char* path, int maxWidth, int maxHeight, int mode,
                int qualityFactor);
    int status(int action);

  private:
    void run(uint32_t window, std::string drivePath, int format, int maxWidth, int maxHeight,
             int qualityFactor);

    std::mutex mutex_;
    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> cancel_{false};
    std::atomic<int> lastResult_{0};
};

}  // namespace lanterra::imgconv
