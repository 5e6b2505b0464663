/*
 * Decodes packed DIBs without copying the pixel data. parse validates the core or info header, bit
 * depth, compression and every size against the span, fills a palette and per-channel shifts and
 * widths, and keeps a subspan over just the pixel rows. at then reads single pixels from that
 * subspan with no checks, so it relies on parse having succeeded and on coordinates inside the
 * image. The view borrows the caller's bytes, which must outlive it.
 */
#include "platform/gdi/Dib.h"

#include <bit>
#include <limits>

#include "platform/gdi/Gdi.h"

namespace lanterra::gdi {

namespace {

std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) |
           (std::uint32_t(b[at + 2]) << 16) | (std::uint32_t(b[at + 3]) << 24);
}

// The 16 colours of the default palette, used when a colour table holds
// palette indices instead of colours.
constexpr std::uint32_t kVgaColors[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

constexpr std::uint32_t BI_RGB = 0, BI_BITFIELDS = 3;

}  // namespace

std::optional<DibView> DibView::parse(std::span<const std::uint8_t> packed, int usage) {
    // Twelve bytes cover the header size and every core-header field read below.
    if (packed.size() < 12) return std::nullopt;
    DibView dib;
    const std::uint32_t headerSize = u32(packed, 0);
    std::int64_t width = 0, height = 0;
    std::uint32_t compression = BI_RGB, colorsUsed = 0;
    std::size_t colorEntrySize = 4;
    std::uint64_t offset = headerSize;
    if (headerSize == 12) {
        width = u16(packed, 4);
        height = u16(packed, 6);
        dib.bitCount_ = u16(packed, 10);
        colorEntrySize = 3;
    } else if (headerSize >= 40 && headerSize <= packed.size()) {
        width = std::int32_t(u32(packed, 4));
        height = std::int32_t(u32(packed, 8));
        dib.bitCount_ = u16(packed, 14);
        compression = u32(packed, 16);
        colorsUsed = u32(packed, 32);
    } else {
        return std::nullopt;
    }
    // A negative height marks top-down rows; the minimum int32 is refused outright rather than
    // negated.
    if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    dib.bottomUp_ = height > 0;
    if (height < 0) height = -height;
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        return std::nullopt;
    dib.width_ = int(width);
    dib.height_ = int(height);

    const int bpp = dib.bitCount_;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return std::nullopt;
    // Masks come from the file only for BI_BITFIELDS at 16 or 32 bits. Headers larger than 40
    // bytes carry them inside at byte 40, while a 40-byte header has them right after it.
    if (compression == BI_BITFIELDS && (bpp == 16 || bpp == 32)) {
        if (headerSize == 40) {
            if (packed.size() < 52) return std::nullopt;
            offset += 12;  // the three masks follow a plain header
        }
        for (int i = 0; i < 3; ++i) dib.masks_[i] = u32(packed, 40 + 4 * i);
    } else if (compression != BI_RGB) {
        return std::nullopt;
    } else if (bpp == 16) {
        dib.masks_ = {0x7C00, 0x03E0, 0x001F};
    } else {
        dib.masks_ = {0xFF0000, 0x00FF00, 0x0000FF};
    }
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t m = dib.masks_[i];
        // 0x03E0 gives shift 5 and width 5, so at() extracts that channel with one mask and one
        // shift.
        dib.shifts_[i] = m ? std::countr_zero(m) : 0;
        dib.widths_[i] = m ? std::popcount(m) : 0;
    }

    // Palette-index entries are 16 bits, looked up by their low four bits in kVgaColors.
    if (usage == DIB_PAL_COLORS) colorEntrySize = 2;
    std::uint64_t colors = colorsUsed;
    // An indexed DIB with colorsUsed 0 has a full table, e.g. 16 entries at 4 bits. Only the first
    // 256 entries are stored, and indices past the table read the zero-initialised palette as
    // black.
    if (bpp <= 8 && colors == 0) colors = 1u << bpp;
    const std::uint64_t tableBytes = colors * colorEntrySize;
    // Passing this check also keeps offset within packed once the table is skipped, so
    // packed.size() - offset below cannot wrap.
    if (offset + tableBytes > packed.size()) return std::nullopt;
    for (std::uint64_t i = 0; i < colors && i < 256; ++i) {
        const std::size_t at = std::size_t(offset + i * colorEntrySize);
        if (colorEntrySize == 2)
            dib.palette_[i] = kVgaColors[u16(packed, at) & 15];
        else
            dib.palette_[i] = packed[at] | (packed[at + 1] << 8) | (packed[at + 2] << 16);
    }
    offset += tableBytes;

    // Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes.
    dib.stride_ = ((std::uint64_t(dib.width_) * std::uint64_t(bpp) + 31) / 32) * 4;
    const std::uint64_t need = dib.stride_ * std::uint64_t(dib.height_);
    if (need > packed.size() - offset) return std::nullopt;
    dib.bits_ = packed.subspan(std::size_t(offset), std::size_t(need));
    return dib;
}

std::uint32_t DibView::at(int x, int visualRow) const {
    // With height 10 and bottom-up rows, visualRow 0 reads stored row 9.
    const int row = bottomUp_ ? height_ - 1 - visualRow : visualRow;
    const std::uint8_t* line = bits_.data() + std::size_t(stride_ * std::uint64_t(row));
    switch (bitCount_) {
        case 1:
            // Bits run most significant first: x 10 reads byte 1, shift 5.
            return palette_[(line[x >> 3] >> (7 - (x & 7))) & 1];
        case 4:
            return palette_[(line[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
        case 8:
            return palette_[line[x]];
        case 24: {
            const std::uint8_t* p = line + std::size_t(x) * 3;
            return p[0] | (p[1] << 8) | (p[2] << 16);
        }
        default: {
            std::uint32_t v;
            if (bitCount_ == 16) {
                v = line[2 * std::size_t(x)] | (line[2 * std::size_t(x) + 1] << 8);
            } else {
                const std::uint8_t* p = line + std::size_t(x) * 4;
                v = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                    (std::uint32_t(p[3]) << 24);
            }
            std::uint32_t out = 0;
            for (int i = 0; i < 3; ++i) {
                if (!widths_[i]) continue;
                std::uint32_t c = (v & masks_[i]) >> shifts_[i];
                // With w 5 and c 0x1F the next line yields 0xF8 | 0x07 = 0xFF; channels of 8 bits
                // or more keep their top eight.
                const int w = widths_[i];
                // Scale the channel to 8 bits by bit replication.
                c = w >= 8 ? c >> (w - 8) : (c << (8 - w)) | (c >> (2 * w > 8 ? 2 * w - 8 : 0));
                // Red lands in bits 16-23, green in 8-15, blue in 0-7.
                out |= (c & 0xFF) << (16 - 8 * i);
            }
            return out;
        }
    }
}

}  // namespace lanterra::gdi
