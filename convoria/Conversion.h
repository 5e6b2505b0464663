// The file side of the converter: one image at a time decoded, turned and
// written as a baseline JPEG into a temporary file that the projector control
// library sends block by block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convoria/include/convoria.h"
#include "imaging/Bitmap.h"

namespace lanterra::imgconv {

// The imaging quality factor (2 best .. 255 smallest) for a PJCONV_QUALITY_
// code; -1 for an unknown code.
int qualityFactorFor(int qualityCode);

// Splits a modification time (seconds since the epoch) into the local calendar
// fields of the information record.
void setLocalTime(int64_t seconds, PjConvFileInformation& info);

class ImageConversion {
  public:
    ImageConversion();
    ~ImageConversion();  // removes the temporary file
    ImageConversion(const ImageConversion&) = delete;
    ImageConversion& operator=(const ImageConversion&) = delete;

    // PJCONV_ results. A failure leaves nothing open. With the size of the
    // screen the picture is meant for, a JPEG much larger than the screen is
    // decoded reduced (1/2 ... 1/8, through libjpeg's scaled decoding) to the
    // smallest size that still covers the screen once turned: a 9000 x 9000
    // photo for a 1024 x 768 screen never needs its full 240 MB of pixels.
    int open(std::string_view path, int rotation, int qualityFactor, int screenWidth = 0,
             int screenHeight = 0);
    int information(PjConvFileInformation& info) const;
    // A failure keeps the previous conversion and its file.
    int setSize(int width, int height, int qualityFactor);
    int close();

    bool isOpen() const { return !convertedPath_.empty(); }
    const std::string& convertedPath() const { return convertedPath_; }

  private:
    int writeConverted(const imaging::Bitmap& picture, int qualityFactor);

    imaging::Bitmap picture_;    // decoded (perhaps reduced) and turned
    std::string convertedPath_;  // drive path; empty while nothing is open
    uint32_t convertedSize_ = 0;
    int width_ = 0;
    int height_ = 0;
    uint64_t fileSize_ = 0;
    int64_t modified_ = 0;
};

// A caller's path in the drive form the file-system port takes: drive paths
// as they are, absolute host paths translated; empty when neither.
std::string drivePathOf(std::string_view path);

}  // namespace lanterra::imgconv
