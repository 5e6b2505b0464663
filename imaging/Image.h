// The image control: one picture held in memory and the operations the
// converter performs on it, under the names it uses for them (Load,
// CreateBitmap, Size, Paint, ConvertTo24, Release, Save, SaveWithStamp).
//
// Every operation returns an int: 0 (kOk) on success, a negative Result code
// (Bitmap.h) on failure. Nothing throws out of this class. A failed operation
// leaves the picture as it was.
//
// Files are named by host path. Code that works with the system's drive paths
// reads and writes the bytes through the file-system port and uses the
// LoadMemory / SaveMemory forms, so that failures injected there reach it.
//
// Formats are recognised by their content, never by the file name's extension.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "imaging/Bitmap.h"
#include "imaging/JpegCodec.h"
#include "imaging/Raster.h"

namespace lanterra::imaging {

// File format codes of the image control.
enum FileFormat : int {
    kFormatGif = 2,
    kFormatBmp = 6,
    kFormatBmp14 = 14,  // the other bitmap codes: written like 6
    kFormatBmp74 = 74,
    kFormatJpeg = 23,
    kFormatPng = 75,
};

bool isBitmapFormat(int format);  // 6, 14, 74

// Reads the header of an image file without decoding its pixels.
int GetFileInfo(std::string_view data, ImageInfo& info);
int GetFileInfo(const std::filesystem::path& file, ImageInfo& info);

class Image {
  public:
    Image() = default;

    // Loads the first page of a BMP, JPEG, PNG or GIF file. bits 0 keeps the
    // file's colour depth, 24 makes it 24 bits, 1, 4 or 8 reduce the colours to
    // a palette of that depth. page must be 0 and pages 1 (single-page images).
    // hint: the size the caller will scale to; a JPEG then decodes at the smallest
    // reduced scale that is not below it, which makes thumbnails cheap.
    // OriginalWidth/OriginalHeight report the size stored in the file.
    int Load(const std::filesystem::path& file, int bits = 0, int page = 0, int pages = 1,
             const DecodeOptions& hint = {});
    int LoadMemory(std::string_view data, int bits = 0, int page = 0, int pages = 1,
                   const DecodeOptions& hint = {});

    // Takes over a 24-bit picture as it stands, as loading a file of it would
    // give it; kErrNoBitmap for an empty one or another depth.
    int Adopt(Bitmap bitmap);

    // A new picture of width × height at 24 bits per pixel, filled with fill.
    int CreateBitmap(int width, int height, int bits = 24, Bgr fill = {});

    // Scales the picture to width × height; flags 0 resamples (ResizeFlags).
    int Size(int width, int height, int flags = kResizeResample);

    // Paints source onto this picture with its top left corner at (x, y),
    // fractions of a pixel included (see Raster.h).
    int Paint(const Image& source, double x, double y);

    // Makes the picture 24 bits per pixel.
    int ConvertTo24();

    // Drops the picture and its memory.
    void Release();

    // Saves the picture. format: a FileFormat code; bits: 1, 4, 8, 16, 24 or 32
    // for BMP, 8 (grey) or 24 for JPEG, 8 (palette) or 24 for PNG, 8 for GIF,
    // 0 for the picture's own depth where the format has it; quality: the
    // quality factor 2..255 (JPEG, see JpegCodec.h; the lossless formats ignore
    // it). multiPage must be false. The file is replaced whole or not at all:
    // when the write fails, what was there before stays.
    int Save(const std::filesystem::path& file, int format, int bits, int quality,
             bool multiPage = false) const;
    int SaveMemory(std::string& out, int format, int bits, int quality) const;

    // Saves as JPEG (format 23) with a stamp: a stampWidth × stampHeight
    // thumbnail of the picture in the Exif IFD1. stampBits 8 makes it grey, any
    // other value colour.
    int SaveWithStamp(const std::filesystem::path& file, int format, int bits, int quality,
                      int stampBits, int stampWidth, int stampHeight) const;
    int SaveWithStampMemory(std::string& out, int format, int bits, int quality, int stampBits,
                            int stampWidth, int stampHeight) const;

    bool Empty() const { return bitmap_.empty(); }
    int Width() const { return bitmap_.width; }
    int Height() const { return bitmap_.height; }
    int BitsPerPixel() const { return bitmap_.empty() ? 0 : bitmap_.bits; }
    int OriginalWidth() const { return originalWidth_; }
    int OriginalHeight() const { return originalHeight_; }

    // Raw pixels for a device-context adapter: 24-bit BGR, rows top-down,
    // Stride() bytes apart (a multiple of 4). Writing through Pixels() changes
    // the picture.
    uint8_t* Pixels() { return bitmap_.pixels.data(); }
    const uint8_t* Pixels() const { return bitmap_.pixels.data(); }
    size_t Stride() const { return bitmap_.stride; }

    const Bitmap& bitmap() const { return bitmap_; }

  private:
    Bitmap bitmap_;
    int originalWidth_ = 0;
    int originalHeight_ = 0;
};

// Brings the picture in file to exactly width × height, for a file another
// program wrote at a size of its own: a picture of another size is resampled
// and written back in its own format (BMP and PNG at their own depth, JPEG at
// the best quality, GIF with 256 colours), replacing the file whole, so a
// failure leaves it as it was. A file already of that size is left untouched.
int FitFileToSize(const std::filesystem::path& file, int width, int height);

// Decodes any supported format into a bitmap (what Image::LoadMemory uses).
int decodeImage(std::string_view data, const DecodeOptions& options, Bitmap& out,
                ImageInfo* info = nullptr);

}  // namespace lanterra::imaging
