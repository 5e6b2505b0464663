/*
 * Implements the image control and its free functions by dispatching to the per-format codecs.
 * Every public entry runs inside guarded, which turns escaping exceptions into result codes. Each
 * builds its result in a local Bitmap that replaces bitmap_ only after every step succeeded, so a
 * failure leaves the picture unchanged. The file forms read or write whole files through the
 * file-system port and hand over to the memory forms: Load to LoadMemory, Save to SaveMemory,
 * SaveWithStamp to SaveWithStampMemory. GetFileInfo picks the format by content, trying JPEG, PNG,
 * GIF and BMP in that order.
 */
#include "imaging/Image.h"

#include <new>
#include <vector>

#include "imaging/BmpCodec.h"
#include "imaging/ExifStamp.h"
#include "imaging/GifCodec.h"
#include "imaging/PngCodec.h"
#include "imaging/Quantizer.h"
#include "platform/fs/FileSystem.h"

namespace lanterra::imaging {

namespace {

// Files above 1 GiB are refused before any bytes are read.
constexpr uintmax_t kMaxFileBytes = 1ull << 30;
// Save's depth that keeps the picture's own where the format has one.
constexpr int kOwnDepth = 0;

// Keeps the promise that no exception leaves the control.
template <typename F>
int guarded(F&& f) noexcept {
    // bad_alloc becomes kErrNoMemory and any other exception kErrEncode. Nested guarded calls
    // simply pass the inner code through.
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    } catch (...) {
        return kErrEncode;
    }
}

// The port takes drive paths and host paths alike, and its faults reach here.
int readWholeFile(const std::filesystem::path& file, std::string& data) {
    auto& files = fs::fileSystem();
    const std::string path = fs::windowsFormOf(file.string());
    const auto size = files.fileSize(path);
    // A size the port cannot report counts as a read failure. The cap is checked before readFile,
    // so an oversized file is never loaded.
    if (!size) return kErrFileRead;
    if (*size > kMaxFileBytes) return kErrTooLarge;
    auto bytes = files.readFile(path);
    if (!bytes) return kErrFileRead;
    data = std::move(*bytes);
    return kOk;
}

// The port writes a temporary file beside the target and renames it over, so
// a card that fills on the way leaves the file as it was, never a part of it.
int writeWholeFile(const std::filesystem::path& file, const std::string& bytes) {
    return fs::fileSystem().writeFile(fs::windowsFormOf(file.string()), bytes, false)
               ? kOk
               : kErrFileWrite;
}

// Reduces the picture's colours to a palette of 2^bits entries in place.
int reduceInPlace(Bitmap& bitmap, int bits) {
    std::vector<Bgr> palette;
    std::vector<uint8_t> indices;
    // indices holds one palette index per pixel in row-major order, which i walks. Each pixel is
    // overwritten with its palette colour, so storage stays 24-bit BGR and only bits records the
    // reduced depth.
    if (int r = reduceColours(bitmap, 1 << bits, palette, indices); r != kOk) return r;
    size_t i = 0;
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x) bitmap.set(x, y, palette[indices[i++]]);
    bitmap.bits = bits;
    return kOk;
}

}  // namespace

bool isBitmapFormat(int format) {
    return format == kFormatBmp || format == kFormatBmp14 || format == kFormatBmp74;
}

int GetFileInfo(std::string_view data, ImageInfo& info) {
    return guarded([&]() -> int {
        if (looksLikeJpeg(data)) return readJpegInfo(data, info);
        if (looksLikePng(data)) return readPngInfo(data, info);
        if (looksLikeGif(data)) return readGifInfo(data, info);
        if (looksLikeBmp(data)) return readBmpInfo(data, info);
        // Empty input is reported as corrupt rather than unknown, so a zero-length file counts as
        // damaged.
        return data.empty() ? kErrCorrupt : kErrUnknownFormat;
    });
}

int GetFileInfo(const std::filesystem::path& file, ImageInfo& info) {
    return guarded([&]() -> int {
        std::string data;
        if (int r = readWholeFile(file, data); r != kOk) return r;
        return GetFileInfo(std::string_view(data), info);
    });
}

int decodeImage(std::string_view data, const DecodeOptions& options, Bitmap& out, ImageInfo* info) {
    return guarded([&]() -> int {
        ImageInfo header;
        // The header is sniffed first so the decoder is chosen by content. A format code without a
        // case here leaves kErrUnknownFormat.
        if (int r = GetFileInfo(data, header); r != kOk) return r;
        int r = kErrUnknownFormat;
        switch (header.format) {
            case kFormatJpeg:
                r = decodeJpeg(data, options, out);
                break;
            case kFormatPng:
                r = decodePng(data, options, out);
                break;
            case kFormatGif:
                r = decodeGif(data, options, out);
                break;
            case kFormatBmp:
                r = decodeBmp(data, options, out);
                break;
        }
        // info is written only on success.
        if (r == kOk && info) *info = header;
        return r;
    });
}

int Image::Load(const std::filesystem::path& file, int bits, int page, int pages,
                const DecodeOptions& hint) {
    return guarded([&]() -> int {
        std::string data;
        if (int r = readWholeFile(file, data); r != kOk) return r;
        return LoadMemory(data, bits, page, pages, hint);
    });
}

int Image::LoadMemory(std::string_view data, int bits, int page, int pages,
                      const DecodeOptions& hint) {
    return guarded([&]() -> int {
        if (bits != 0 && bits != 1 && bits != 4 && bits != 8 && bits != 24) return kErrBadArgument;
        if (page < 0 || pages < 0) return kErrBadArgument;
        // Only page 0 is accepted, with pages 0 or 1.
        if (page > 0 || pages > 1) return kErrUnsupported;
        Bitmap fresh;
        ImageInfo info;
        if (int r = decodeImage(data, hint, fresh, &info); r != kOk) return r;
        // Decoded pixels are 24-bit BGR, so bits 24 only relabels the depth. Bits 1, 4 or 8 reduce
        // the picture to 2, 16 or 256 colours.
        if (bits == 24)
            fresh.bits = 24;
        else if (bits != 0)
            if (int r = reduceInPlace(fresh, bits); r != kOk) return r;
        bitmap_ = std::move(fresh);
        // The original size comes from the file header. It differs from bitmap_'s size when a JPEG
        // hint decoded at a reduced scale.
        originalWidth_ = info.width;
        originalHeight_ = info.height;
        return kOk;
    });
}

int Image::Adopt(Bitmap bitmap) {
    // The stride and buffer checks guarantee that Pixels() and Stride() describe at least height
    // full rows.
    if (bitmap.empty() || bitmap.bits != 24 || bitmap.stride < Bitmap::strideFor(bitmap.width) ||
        bitmap.pixels.size() < bitmap.stride * static_cast<size_t>(bitmap.height)) {
        return kErrNoBitmap;
    }
    originalWidth_ = bitmap.width;
    originalHeight_ = bitmap.height;
    bitmap_ = std::move(bitmap);
    return kOk;
}

int Image::CreateBitmap(int width, int height, int bits, Bgr fill) {
    return guarded([&]() -> int {
        if (bits != 24) return kErrBadArgument;
        Bitmap fresh;
        if (int r = fresh.allocate(width, height); r != kOk) return r;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) fresh.set(x, y, fill);
        bitmap_ = std::move(fresh);
        originalWidth_ = width;
        originalHeight_ = height;
        return kOk;
    });
}

int Image::Size(int width, int height, int flags) {
    // resize gets bitmap_ as both source and destination.
    return guarded([&]() -> int { return resize(bitmap_, width, height, flags, bitmap_); });
}

int Image::Paint(const Image& source, double x, double y) {
    return guarded([&]() -> int {
        // Painting an image onto itself would read pixels it had already overwritten, so the
        // source is copied first.
        if (&source == this) {
            const Bitmap copy = bitmap_;
            return paint(bitmap_, copy, x, y);
        }
        return paint(bitmap_, source.bitmap_, x, y);
    });
}

int Image::ConvertTo24() {
    if (bitmap_.empty()) return kErrNoBitmap;
    // Only the depth label changes, since the pixels are already stored as 24-bit BGR.
    bitmap_.bits = 24;
    return kOk;
}

void Image::Release() {
    bitmap_.release();
    originalWidth_ = originalHeight_ = 0;
}

int Image::SaveMemory(std::string& out, int format, int bits, int quality) const {
    return guarded([&]() -> int {
        if (bitmap_.empty()) return kErrNoBitmap;
        // All three bitmap codes go to the same encoder. Bits 0 keeps the picture's own depth.
        if (isBitmapFormat(format)) return encodeBmp(bitmap_, bits == 0 ? bitmap_.bits : bits, out);
        switch (format) {
            case kFormatJpeg:
                return encodeJpeg(bitmap_, bits == 0 ? 24 : bits, quality, {}, out);
            case kFormatPng:
                // For PNG, bits 0 picks 8 for a picture at 8 bits or less and 24 otherwise. For
                // example, a picture loaded with bits 4 saves as an 8-bit PNG.
                return encodePng(bitmap_, bits != 0 ? bits : bitmap_.bits <= 8 ? 8 : 24, out);
            case kFormatGif:
                return encodeGif(bitmap_, bits == 0 ? 8 : bits, out);
            default:
                return kErrBadArgument;
        }
    });
}

int Image::Save(const std::filesystem::path& file, int format, int bits, int quality,
                bool multiPage) const {
    return guarded([&]() -> int {
        if (multiPage) return kErrUnsupported;
        std::string bytes;
        if (int r = SaveMemory(bytes, format, bits, quality); r != kOk) return r;
        return writeWholeFile(file, bytes);
    });
}

int FitFileToSize(const std::filesystem::path& file, int width, int height) {
    return guarded([&]() -> int {
        // The target size is checked against the default limits before the file is read, so an
        // impossible size never touches it.
        if (int r = checkSize(width, height, {}); r != kOk) return r;
        std::string data;
        if (int r = readWholeFile(file, data); r != kOk) return r;
        ImageInfo info;
        if (int r = GetFileInfo(std::string_view(data), info); r != kOk) return r;
        // A file already at the target size is not rewritten.
        if (info.width == width && info.height == height) return kOk;
        Image picture;
        if (int r = picture.LoadMemory(data); r != kOk) return r;
        if (int r = picture.Size(width, height); r != kOk) return r;
        // kMinQualityFactor is the lowest factor, which jpegScaleForFactor turns into the smallest
        // scaling and so the best JPEG quality. The lossless formats ignore it.
        return picture.Save(file, info.format, kOwnDepth, kMinQualityFactor);
    });
}

int Image::SaveWithStampMemory(std::string& out, int format, int bits, int quality, int stampBits,
                               int stampWidth, int stampHeight) const {
    return guarded([&]() -> int {
        if (bitmap_.empty()) return kErrNoBitmap;
        if (format != kFormatJpeg) return kErrBadArgument;
        if (quality < kMinQualityFactor || quality > kMaxQualityFactor) return kErrBadArgument;
        if (stampWidth <= 0 || stampHeight <= 0 || stampWidth > 1024 || stampHeight > 1024)
            return kErrBadArgument;
        Bitmap stamp;
        if (int r = resize(bitmap_, stampWidth, stampHeight, kResizeResample, stamp); r != kOk)
            return r;
        // A stamp that does not fit into one segment is compressed harder.
        std::string app1;
        // A larger factor compresses harder. Starting at quality 20, the attempts use 20, 40, 80,
        // 160 and so on, capped at kMaxQualityFactor. Only kErrBadArgument from
        // buildExifThumbnailBlock, meaning the thumbnail did not fit one segment, triggers a
        // retry; a failure at the maximum factor is returned.
        for (int factor = quality;; factor = std::min(kMaxQualityFactor, factor * 2)) {
            std::string thumbnail;
            // stampBits 8 gives a grey thumbnail, any other value a colour one.
            if (int r = encodeJpeg(stamp, stampBits == 8 ? 8 : 24, factor, {}, thumbnail); r != kOk)
                return r;
            int r = buildExifThumbnailBlock(thumbnail, bitmap_.width, bitmap_.height, app1);
            if (r == kOk) break;
            if (r != kErrBadArgument || factor == kMaxQualityFactor) return r;
        }
        // The main picture is encoded at the caller's quality, with app1 as its first marker.
        return encodeJpeg(bitmap_, bits == 0 ? 24 : bits, quality, app1, out);
    });
}

int Image::SaveWithStamp(const std::filesystem::path& file, int format, int bits, int quality,
                         int stampBits, int stampWidth, int stampHeight) const {
    return guarded([&]() -> int {
        std::string bytes;
        if (int r = SaveWithStampMemory(bytes, format, bits, quality, stampBits, stampWidth,
                                        stampHeight);
            r != kOk)
            return r;
        return writeWholeFile(file, bytes);
    });
}

}  // namespace lanterra::imaging
