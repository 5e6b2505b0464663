/*
 * Converts between BgrImage and the imaging module's Bitmap, and reads and writes 24-bit BMP files
 * through the file-system port. Writing goes `toBitmap`, then `encodeBmp`, then `writeFile`.
 * Reading decodes with default options and copies each bitmap row into tightly packed BGR pixels.
 * The rvalue `toBitmap` takes the pixel buffer over when the layouts match, and otherwise falls
 * back to the copying one. `exportBmp24` turns the result into a Status.
 */
#include "office/BmpFile.h"

#include <cstring>
#include <utility>

#include "imaging/Bitmap.h"
#include "imaging/BmpCodec.h"
#include "platform/fs/FileSystem.h"

namespace lanterra::office {

bool toBitmap(const BgrImage& image, imaging::Bitmap& out) {
    // The pixel buffer must be exactly width * height * 3 bytes: a 2 by 2 image needs 12.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height * 3) {
        return false;
    }
    imaging::Bitmap bitmap;
    // The bitmap's rows may be padded, so the pixels are copied row by row, `rowBytes` at a time,
    // not in one block.
    if (bitmap.allocate(image.width, image.height) != imaging::kOk) return false;
    const size_t rowBytes = static_cast<size_t>(image.width) * 3;
    for (int32_t y = 0; y < image.height; ++y) std::memcpy(bitmap.row(y), image.at(0, y), rowBytes);
    out = std::move(bitmap);
    return true;
}

bool toBitmap(BgrImage&& image, imaging::Bitmap& out) {
    const size_t rowBytes = static_cast<size_t>(image.width) * 3;
    // The buffer is taken over only when the bitmap's stride for this width equals width * 3, and
    // `checkSize` accepts the size. Width 4 gives 12 bytes per row and qualifies. Other cases
    // copy.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != rowBytes * static_cast<size_t>(image.height) ||
        rowBytes != imaging::Bitmap::strideFor(image.width) ||
        imaging::checkSize(image.width, image.height, {}) != imaging::kOk) {
        // Nothing has been moved yet, so the copying overload still sees the whole image.
        return toBitmap(static_cast<const BgrImage&>(image), out);
    }
    imaging::Bitmap bitmap;
    bitmap.width = image.width;
    bitmap.height = image.height;
    bitmap.bits = 24;
    bitmap.stride = rowBytes;
    // From here the caller's `image.pixels` is in a moved-from state.
    bitmap.pixels = std::move(image.pixels);
    out = std::move(bitmap);
    return true;
}

bool writeBmp24(const std::string& file, const BgrImage& image) {
    imaging::Bitmap bitmap;
    if (!toBitmap(image, bitmap)) return false;
    std::string bytes;
    if (imaging::encodeBmp(bitmap, 24, bytes) != imaging::kOk) return false;
    return fs::fileSystem().writeFile(fs::windowsFormOf(file), bytes, false);
}

std::optional<BgrImage> readBmp24(const std::string& file) {
    const auto bytes = fs::fileSystem().readFile(fs::windowsFormOf(file));
    if (!bytes) return std::nullopt;
    imaging::Bitmap bitmap;
    if (imaging::decodeBmp(*bytes, imaging::DecodeOptions{}, bitmap) != imaging::kOk) {
        return std::nullopt;
    }
    BgrImage image{bitmap.width, bitmap.height,
                   std::vector<uint8_t>(static_cast<size_t>(bitmap.width) * bitmap.height * 3)};
    const size_t rowBytes = static_cast<size_t>(bitmap.width) * 3;
    // Each row drops whatever padding the bitmap row has beyond width * 3 bytes.
    for (int32_t y = 0; y < image.height; ++y) std::memcpy(image.at(0, y), bitmap.row(y), rowBytes);
    return image;
}

Status exportBmp24(std::string_view file, const BgrImage& image) {
    const std::string target = fs::windowsFormOf(file);
    // An empty path, or one `toHost` cannot map, gives FileNotFound before anything is written. A
    // write failure gives Failed.
    if (target.empty() || !fs::fileSystem().toHost(target)) return Status::FileNotFound;
    return writeBmp24(target, image) ? Status::Ok : Status::Failed;
}

}  // namespace lanterra::office
