/*
 * Reads and writes BMP data held in memory. parseHeader validates the file header and one of the
 * info headers and records where the palette and the pixels start; readBmpInfo stops there.
 * decodeBmp then loads the palette, allocates a 24-bit bitmap and either runs the RLE walker or
 * converts each row by depth, using Channel to scale bit-field masks. encodeBmp goes the other
 * way: it reduces colours to a palette for depths up to 8 and writes rows bottom-up behind a
 * 40-byte header.
 */
#include "imaging/BmpCodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "imaging/Quantizer.h"

namespace lanterra::imaging {

namespace {

// The format code reported in ImageInfo.format.
constexpr int kFormatBmp = 6;
constexpr size_t kFileHeaderSize = 14;
enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3 };

// Little-endian readers with no bounds check, since string_view indexing is unchecked. Callers
// must first make sure the bytes at `at` exist.
uint32_t le16(std::string_view d, size_t at) {
    return static_cast<uint8_t>(d[at]) | (static_cast<uint8_t>(d[at + 1]) << 8);
}
uint32_t le32(std::string_view d, size_t at) {
    return le16(d, at) | (le16(d, at + 2) << 16);
}

struct Header {
    int width = 0;
    int height = 0;  // always positive
    bool topDown = false;
    int bits = 0;
    uint32_t compression = kRgb;
    size_t paletteAt = 0;
    int paletteEntrySize = 4;
    int paletteCount = 0;
    size_t pixelsAt = 0;
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue
};

int parseHeader(std::string_view d, Header& h) {
    if (!looksLikeBmp(d)) return kErrUnknownFormat;
    // The 14-byte file header plus the 4-byte info size must be present before offsets 10 and 14
    // are read.
    if (d.size() < kFileHeaderSize + 4) return kErrCorrupt;
    uint32_t infoSize = le32(d, 14);
    h.pixelsAt = le32(d, 10);
    // The 12-byte core header stores width, height and depth as unsigned 16-bit values, so its
    // rows are always bottom-up, and its palette entries are three bytes each.
    if (infoSize == 12) {
        if (d.size() < kFileHeaderSize + 12) return kErrCorrupt;
        h.width = static_cast<int>(le16(d, 18));
        h.height = static_cast<int>(le16(d, 20));
        h.bits = static_cast<int>(le16(d, 24));
        h.paletteEntrySize = 3;
    } else if (infoSize >= 40 && infoSize <= 124) {
        if (d.size() < kFileHeaderSize + infoSize) return kErrCorrupt;
        int32_t w = static_cast<int32_t>(le32(d, 18));
        int32_t hh = static_cast<int32_t>(le32(d, 22));
        // Zero or negative width and zero height are refused. INT32_MIN is refused too, because
        // negating it overflows. A negative height marks top-down rows: -100 gives height 100 with
        // topDown set.
        if (w <= 0 || hh == 0 || hh == INT32_MIN) return kErrCorrupt;
        h.width = w;
        h.topDown = hh < 0;
        h.height = hh < 0 ? -hh : hh;
        h.bits = static_cast<int>(le16(d, 28));
        h.compression = le32(d, 30);
        // The colour count is capped at 65536 before becoming an int. It is cut again below to the
        // depth's palette size.
        h.paletteCount = static_cast<int>(std::min<uint32_t>(le32(d, 46), 1u << 16));
        size_t masksAt = kFileHeaderSize + 40;
        if (h.compression == kBitfields) {
            // With a 40-byte header the masks at offset 54 lie outside it, so infoSize grows by 12
            // and the palette is taken to start after them, at 66. Headers of 52 bytes or more
            // already hold the masks, and the earlier size check covers them.
            if (infoSize < 52) {
                // The masks follow a 40-byte header as three extra fields.
                if (d.size() < masksAt + 12) return kErrCorrupt;
                infoSize += 12;
            }
            for (int i = 0; i < 3; ++i) h.masks[i] = le32(d, masksAt + 4 * i);
        }
    } else {
        return kErrCorrupt;
    }
    h.paletteAt = kFileHeaderSize + infoSize;

    // Only 1, 4, 8, 16, 24 and 32 bits pass. Uncompressed 16- and 32-bit pixels get default masks:
    // 5-5-5, and 8-8-8 in the low 24 bits.
    switch (h.bits) {
        case 1:
        case 4:
        case 8:
        case 24:
            break;
        case 16:
        case 32:
            if (h.compression == kRgb) {
                if (h.bits == 16)
                    h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
                else
                    h.masks[0] = 0xFF0000, h.masks[1] = 0x00FF00, h.masks[2] = 0x0000FF;
            }
            break;
        default:
            return kErrCorrupt;
    }
    bool compressionFits = h.compression == kRgb || (h.compression == kRle8 && h.bits == 8) ||
                           (h.compression == kRle4 && h.bits == 4) ||
                           (h.compression == kBitfields && (h.bits == 16 || h.bits == 32));
    if (!compressionFits) return kErrUnsupported;
    // The RLE walker writes lines from the bottom up, so a top-down RLE header is refused.
    if ((h.compression == kRle8 || h.compression == kRle4) && h.topDown) return kErrCorrupt;
    // For palette depths, a count of 0 or above 2^bits means a full palette; for example, 8 bits
    // with a count of 300 gives 256. Deeper pixels use no palette.
    if (h.bits <= 8) {
        int full = 1 << h.bits;
        if (h.paletteCount <= 0 || h.paletteCount > full) h.paletteCount = full;
    } else {
        h.paletteCount = 0;
    }
    // The pixel data must start at or after the palette and within the data. This also keeps
    // d.size() - pixelsAt in decodeBmp from wrapping.
    if (h.pixelsAt < h.paletteAt || h.pixelsAt > d.size()) return kErrCorrupt;
    return kOk;
}

// A channel of a bit-field pixel, scaled to 0..255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    // The shift is the position of the mask's lowest set bit, and max is the mask shifted down.
    // For mask 0x03E0 that gives shift 5 and max 31, so a field of 31 maps to 255 and 16 maps to
    // 131.
    explicit Channel(uint32_t m) : mask(m) {
        if (!m) return;
        shift = std::countr_zero(m);
        max = m >> shift;
    }
    uint8_t operator()(uint32_t v) const {
        // An empty mask gives 0 for that channel, which also avoids dividing by zero.
        if (!max) return 0;
        return static_cast<uint8_t>(((v & mask) >> shift) * 255u / max);
    }
};

// Walks byte pairs from pixelsAt. A nonzero first byte repeats the second byte that many times; in
// RLE4 the repeats alternate the high and low nibble. A zero first byte is an escape: 0 ends the
// line, 1 ends the picture, 2 moves right and up by the next two bytes, and 3 or more copies that
// many literal pixels.
int decodeRle(std::string_view d, const Header& h, const std::array<Bgr, 256>& palette,
              Bitmap& out) {
    // Rows run bottom-up; pixels a run skips keep palette colour 0.
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.set(x, y, palette[0]);
    size_t at = h.pixelsAt;
    int x = 0, line = 0;  // line counts from the bottom
    auto put = [&](int index) {
        // Pixels past the right edge or above the top line only advance x and are never written,
        // so malformed runs cannot write outside the bitmap.
        if (x < out.width && line < out.height) out.set(x, out.height - 1 - line, palette[index]);
        ++x;
    };
    const bool four = h.compression == kRle4;
    while (true) {
        // Running out of pairs before the end-of-picture escape counts as damage.
        if (at + 2 > d.size()) return kErrCorrupt;
        uint8_t count = static_cast<uint8_t>(d[at]), value = static_cast<uint8_t>(d[at + 1]);
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0, ++line;
        } else if (value == 1) {
            return kOk;
        } else if (value == 2) {
            if (at + 2 > d.size()) return kErrCorrupt;
            x += static_cast<uint8_t>(d[at]);
            line += static_cast<uint8_t>(d[at + 1]);
            at += 2;
        } else {
            // Literal runs are padded to an even number of bytes: an RLE4 run of 5 pixels takes 3
            // bytes plus 1 pad byte, and an RLE8 run of 4 takes 4 bytes with none.
            size_t bytes = four ? (value + 1) / 2 : value;
            if (at + bytes > d.size()) return kErrCorrupt;
            for (int i = 0; i < value; ++i) {
                uint8_t b = static_cast<uint8_t>(d[at + (four ? i / 2 : i)]);
                put(four ? ((i & 1) ? b & 15 : b >> 4) : b);
            }
            at += bytes + (bytes & 1);
        }
        // line may equal height, where every put is dropped, but moving past it is treated as
        // damage.
        if (line > out.height) return kErrCorrupt;
    }
}

void putLe16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void putLe32(std::string& s, uint32_t v) {
    putLe16(s, v & 0xFFFF);
    putLe16(s, v >> 16);
}

}  // namespace

// Checks only the two-byte "BM" signature.
bool looksLikeBmp(std::string_view data) {
    return data.size() >= 2 && data[0] == 'B' && data[1] == 'M';
}

int readBmpInfo(std::string_view data, ImageInfo& info) {
    Header h;
    if (int r = parseHeader(data, h); r != kOk) return r;
    // Reads the header alone; no pixels are allocated.
    info = {kFormatBmp, h.width, h.height, h.bits};
    return kOk;
}

int decodeBmp(std::string_view d, const DecodeOptions& options, Bitmap& out) {
    Header h;
    if (int r = parseHeader(d, h); r != kOk) return r;
    // The limits are checked before any palette or pixel memory is touched.
    if (int r = checkSize(h.width, h.height, options.limits); r != kOk) return r;

    std::array<Bgr, 256> palette{};
    for (int i = 0; i < h.paletteCount; ++i) {
        size_t at = h.paletteAt + static_cast<size_t>(i) * h.paletteEntrySize;
        // Entries must lie before the pixel data. Cut-off entries, and indices beyond the count,
        // stay black.
        if (at + 3 > h.pixelsAt) break;  // a short palette leaves black entries
        palette[i] = {static_cast<uint8_t>(d[at]), static_cast<uint8_t>(d[at + 1]),
                      static_cast<uint8_t>(d[at + 2])};
    }

    Bitmap result;
    if (int r = result.allocate(h.width, h.height, options.limits); r != kOk) return r;
    // The pixels are 24-bit, but the file's depth is kept as the nominal one.
    result.bits = h.bits;

    if (h.compression == kRle8 || h.compression == kRle4) {
        if (int r = decodeRle(d, h, palette, result); r != kOk) return r;
        out = std::move(result);
        return kOk;
    }

    // Rows are padded to 32 bits: width 10 at 4 bits is 40 bits, rounded up to 64, which is 8
    // bytes.
    const size_t rowBytes = ((static_cast<size_t>(h.width) * h.bits + 31) / 32) * 4;
    // The whole unpadded pixel block must fit after pixelsAt, so every row read below stays inside
    // the data.
    if (rowBytes * h.height > d.size() - h.pixelsAt) return kErrCorrupt;
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);
    for (int y = 0; y < h.height; ++y) {
        // For top-down files, bitmap row y is file row y. Otherwise bitmap row 0 is the last row
        // in the file.
        const auto* src = reinterpret_cast<const uint8_t*>(d.data()) + h.pixelsAt +
                          rowBytes * static_cast<size_t>(h.topDown ? y : h.height - 1 - y);
        uint8_t* dst = result.row(y);
        switch (h.bits) {
            case 1:
            case 4:
            case 8: {
                const int perByte = 8 / h.bits, mask = (1 << h.bits) - 1;
                for (int x = 0; x < h.width; ++x) {
                    // Pixels are packed from the high bits. At 4 bits, x = 2 is the high nibble of
                    // byte 1 (shift 4) and x = 3 is its low nibble (shift 0).
                    int shift = 8 - h.bits * (x % perByte + 1);
                    const Bgr& c = palette[(src[x / perByte] >> shift) & mask];
                    dst[3 * x] = c.b, dst[3 * x + 1] = c.g, dst[3 * x + 2] = c.r;
                }
                break;
            }
            case 16:
                for (int x = 0; x < h.width; ++x) {
                    uint32_t v = src[2 * x] | (src[2 * x + 1] << 8);
                    dst[3 * x] = blue(v), dst[3 * x + 1] = green(v), dst[3 * x + 2] = red(v);
                }
                break;
            case 24:
                // A 24-bit BMP row is already in BGR order, as Bitmap holds it, so it copies
                // unchanged.
                std::memcpy(dst, src, 3 * static_cast<size_t>(h.width));
                break;
            case 32:
                for (int x = 0; x < h.width; ++x) {
                    const uint8_t* p = src + 4 * x;
                    uint32_t v =
                        p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
                    dst[3 * x] = blue(v), dst[3 * x + 1] = green(v), dst[3 * x + 2] = red(v);
                }
                break;
        }
    }
    out = std::move(result);
    return kOk;
}

int encodeBmp(const Bitmap& image, int bits, std::string& out) {
    if (image.empty()) return kErrNoBitmap;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return kErrBadArgument;

    std::vector<Bgr> palette;
    std::vector<uint8_t> indices;
    if (bits <= 8) {
        // For depths up to 8 the picture is reduced to a palette plus one index per pixel, which
        // the row loop reads as indices[y * width + x].
        if (int r = reduceColours(image, 1 << bits, palette, indices); r != kOk) return r;
        // Padding with black entries up to 2^bits makes every possible index valid in the written
        // palette.
        palette.resize(size_t{1} << bits);  // a full palette reads everywhere
    }

    const size_t rowBytes = ((static_cast<size_t>(image.width) * bits + 31) / 32) * 4;
    const uint64_t imageBytes = static_cast<uint64_t>(rowBytes) * image.height;
    // The pixel data follows the 14-byte file header, the 40-byte info header and the 4-byte
    // palette entries. For 8 bits that is 14 + 40 + 1024 = 1078.
    const uint32_t pixelsAt = static_cast<uint32_t>(kFileHeaderSize + 40 + 4 * palette.size());
    // The file-size field is 32 bits, so larger files are refused rather than written with a
    // wrapped size.
    if (pixelsAt + imageBytes > 0xFFFFFFFFu) return kErrTooLarge;

    std::string s;
    try {
        s.reserve(pixelsAt + imageBytes);
        s += "BM";
        putLe32(s, static_cast<uint32_t>(pixelsAt + imageBytes));
        putLe32(s, 0);
        putLe32(s, pixelsAt);
        putLe32(s, 40);
        putLe32(s, static_cast<uint32_t>(image.width));
        putLe32(s, static_cast<uint32_t>(image.height));  // positive: bottom-up rows
        putLe16(s, 1);
        putLe16(s, static_cast<uint32_t>(bits));
        putLe32(s, kRgb);
        putLe32(s, static_cast<uint32_t>(imageBytes));
        // 3780 pixels per metre is the resolution field in BMP's own unit.
        putLe32(s, 3780);  // 96 dots per inch
        putLe32(s, 3780);
        putLe32(s, 0);  // every palette entry is used
        putLe32(s, 0);
        for (const Bgr& c : palette) {
            s.push_back(static_cast<char>(c.b));
            s.push_back(static_cast<char>(c.g));
            s.push_back(static_cast<char>(c.r));
            s.push_back(0);
        }
        // One row buffer is reused and zeroed for each row, because the palette depths OR bits
        // into it and the padding bytes must stay zero.
        std::string row(rowBytes, '\0');
        // The bottom row is written first, to match the positive height.
        for (int y = image.height - 1; y >= 0; --y) {
            std::fill(row.begin(), row.end(), '\0');
            const uint8_t* src = image.row(y);
            auto* dst = reinterpret_cast<uint8_t*>(row.data());
            switch (bits) {
                case 1:
                case 4:
                case 8: {
                    const uint8_t* idx = indices.data() + static_cast<size_t>(y) * image.width;
                    const int perByte = 8 / bits;
                    for (int x = 0; x < image.width; ++x)
                        dst[x / perByte] |= idx[x] << (8 - bits * (x % perByte + 1));
                    break;
                }
                case 16:
                    for (int x = 0; x < image.width; ++x) {
                        const uint8_t* p = src + 3 * x;
                        // 5-5-5 keeps the top five bits of each channel. Red 255, green 128, blue
                        // 0 gives 0x7C00 | 0x0200 = 0x7E00.
                        uint32_t v = ((p[2] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[0] >> 3);
                        dst[2 * x] = v & 0xFF, dst[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                    }
                    break;
                case 24:
                    std::memcpy(dst, src, 3 * static_cast<size_t>(image.width));
                    break;
                case 32:
                    // Each 32-bit pixel gets blue, green and red, and its fourth byte stays zero.
                    for (int x = 0; x < image.width; ++x) std::memcpy(dst + 4 * x, src + 3 * x, 3);
                    break;
            }
            s += row;
        }
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    // out changes only when the whole file has been built.
    out = std::move(s);
    return kOk;
}

}  // namespace lanterra::imaging
