#include "office/BmpFile.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "imaging/Bitmap.h"
#include "imaging/BmpCodec.h"

namespace lanterra::office {

bool writeBmp24(const std::filesystem::path& file, const BgrImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height * 3) {
        return false;
    }
    imaging::Bitmap bitmap;
    if (bitmap.allocate(image.width, image.height) != imaging::kOk) return false;
    const size_t rowBytes = static_cast<size_t>(image.width) * 3;
    for (int32_t y = 0; y < image.height; ++y) std::memcpy(bitmap.row(y), image.at(0, y), rowBytes);
    std::string bytes;
    if (imaging::encodeBmp(bitmap, 24, bytes) != imaging::kOk) return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

std::optional<BgrImage> readBmp24(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    imaging::Bitmap bitmap;
    if (imaging::decodeBmp(bytes, imaging::DecodeOptions{}, bitmap) != imaging::kOk) {
        return std::nullopt;
    }
    BgrImage image{bitmap.width, bitmap.height,
                   std::vector<uint8_t>(static_cast<size_t>(bitmap.width) * bitmap.height * 3)};
    const size_t rowBytes = static_cast<size_t>(bitmap.width) * 3;
    for (int32_t y = 0; y < image.height; ++y) std::memcpy(image.at(0, y), bitmap.row(y), rowBytes);
    return image;
}

}  // namespace lanterra::office
