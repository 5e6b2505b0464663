// A read-only view of a packed device-independent bitmap (header, colour table,
// bits) as metafile records and clipboard data carry it. parse() checks every
// size against the bytes it was given, so reading a pixel never leaves them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace lanterra::gdi {

class DibView {
  public:
    // nullopt for a malformed or truncated DIB, or one this reader does not
    // decode (run-length compression, JPEG/PNG payloads).
    static std::optional<DibView> parse(std::span<const std::uint8_t> packed, int usage);

    int width() const { return width_; }
    int height() const { return height_; }
    bool bottomUp() const { return bottomUp_; }
    // The pixel at column x of the row that appears at visualRow from the top,
    // as 0x00RRGGBB. Both must be inside the image.
    std::uint32_t at(int x, int visualRow) const;

  private:
    std::span<const std::uint8_t> bits_;
    int width_ = 0;
    int height_ = 0;
    int bitCount_ = 0;
    std::uint64_t stride_ = 0;
    bool bottomUp_ = true;
    std::array<std::uint32_t, 256> palette_{};
    std::array<std::uint32_t, 3> masks_{};  // red, green, blue for 16/32 bits
    std::array<int, 3> shifts_{};
    std::array<int, 3> widths_{};
};

}  // namespace lanterra::gdi
