#include "office/BmpFile.h"

#include <fstream>
#include <iterator>

namespace lanterra::office {

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t get32(const std::vector<uint8_t>& in, size_t at) {
    return static_cast<uint32_t>(in[at]) | static_cast<uint32_t>(in[at + 1]) << 8 |
           static_cast<uint32_t>(in[at + 2]) << 16 | static_cast<uint32_t>(in[at + 3]) << 24;
}

uint16_t get16(const std::vector<uint8_t>& in, size_t at) {
    return static_cast<uint16_t>(in[at] | in[at + 1] << 8);
}

uint64_t paddedRow(int64_t width) {
    return (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3};
}

}  // namespace

bool writeBmp24(const std::filesystem::path& file, const BgrImage& image) {
    if (image.width <= 0 || image.height <= 0) return false;
    const uint64_t row = paddedRow(image.width);
    const uint64_t pixelBytes = row * static_cast<uint64_t>(image.height);
    if (image.pixels.size() != static_cast<size_t>(image.width) * image.height * 3 ||
        pixelBytes > 0xFFFFFFFFu - kFileHeaderSize - kInfoHeaderSize) {
        return false;
    }
    std::vector<uint8_t> out;
    out.reserve(kFileHeaderSize + kInfoHeaderSize + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, static_cast<uint32_t>(kFileHeaderSize + kInfoHeaderSize + pixelBytes));
    put32(out, 0);
    put32(out, kFileHeaderSize + kInfoHeaderSize);
    put32(out, kInfoHeaderSize);
    put32(out, static_cast<uint32_t>(image.width));
    put32(out, static_cast<uint32_t>(image.height));  // positive: bottom-up
    put16(out, 1);                                    // planes
    put16(out, 24);
    put32(out, 0);  // BI_RGB
    put32(out, static_cast<uint32_t>(pixelBytes));
    put32(out, 3780);  // 96 dpi in pixels per metre
    put32(out, 3780);
    put32(out, 0);
    put32(out, 0);
    const size_t rowBytes = static_cast<size_t>(image.width) * 3;
    for (int32_t y = image.height - 1; y >= 0; --y) {
        const uint8_t* src = image.at(0, y);
        out.insert(out.end(), src, src + rowBytes);
        out.insert(out.end(), row - rowBytes, 0);
    }
    std::ofstream f(file, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    f.close();
    return static_cast<bool>(f);
}

std::optional<BgrImage> readBmp24(const std::filesystem::path& file) {
    std::ifstream f(file, std::ios::binary);
    if (!f) return std::nullopt;
    std::vector<uint8_t> in((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (in.size() < kFileHeaderSize + kInfoHeaderSize || in[0] != 'B' || in[1] != 'M') {
        return std::nullopt;
    }
    const uint32_t offset = get32(in, 10);
    const int32_t width = static_cast<int32_t>(get32(in, 18));
    const int32_t rawHeight = static_cast<int32_t>(get32(in, 22));
    if (get16(in, 28) != 24 || get32(in, 30) != 0 || width <= 0 || rawHeight == 0 ||
        rawHeight == INT32_MIN) {
        return std::nullopt;
    }
    const bool bottomUp = rawHeight > 0;
    const int32_t height = bottomUp ? rawHeight : -rawHeight;
    const uint64_t row = paddedRow(width);
    if (offset > in.size() || (in.size() - offset) / row < static_cast<uint64_t>(height)) {
        return std::nullopt;
    }
    BgrImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    for (int32_t y = 0; y < height; ++y) {
        const int32_t stored = bottomUp ? height - 1 - y : y;
        const uint8_t* src = in.data() + offset + row * static_cast<uint64_t>(stored);
        std::copy(src, src + static_cast<size_t>(width) * 3, image.at(0, y));
    }
    return image;
}

}  // namespace lanterra::office
