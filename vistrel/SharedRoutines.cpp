#include "vistrel/SharedRoutines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vistrel/Resource.h"

namespace lanterra::vistrel {

namespace {

// The Korean face: Windows' own is not on this platform; the Noto CJK face is
// what Debian ships for Korean (fonts-noto-cjk), and fontconfig finds a
// stand-in when it is not installed.
constexpr std::string_view kKoreanFace = "Noto Sans CJK KR";
constexpr int kLocaleFontSize = 9;

// Length of the character that starts with lead: texts are in the process's
// ANSI code page, which is UTF-8 on this platform. A byte that starts no
// character counts as one, so that broken text is copied, not dropped.
size_t characterLength(uint8_t lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2) return 2;
    return 1;
}

std::span<uint8_t> asBytes(std::span<char> bytes) {
    return {reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()};
}

std::span<const uint8_t> asBytes(std::span<const char> bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

}  // namespace

void LoadFontSettings(FontSettings& font) {
    font.name = ResString(kMsgFontName);
    font.size = std::strtod(ResString(kMsgFontSize).c_str(), nullptr);
    font.charset = static_cast<uint8_t>(std::atoi(ResString(kMsgFontCharset).c_str()));
}

ui::Font FormFont(const FontSettings& settings) {
    ui::Font font;
    font.face = settings.name;
    font.size = static_cast<int>(std::lround(settings.size));
    font.charset = settings.charset;
    return font;
}

std::optional<ui::Font> LocaleFont(uint16_t langId) {
    ui::Font font;
    font.size = kLocaleFontSize;
    font.bold = false;
    switch (langId) {
        case 1042:
        case 2066:
            font.face = kKoreanFace;
            break;
        case 1028:
        case 3076:
        case 4100:
        case 5124:
            font.face = "MingLiU";
            break;
        case 2052:
            font.face = "SimSun";
            break;
        case 1041:
            font.face = ResString(kMsgFontName, kJapanese);
            font.size = static_cast<int>(
                std::lround(std::strtod(ResString(kMsgFontSize, kJapanese).c_str(), nullptr)));
            break;
        default:
            return std::nullopt;
    }
    return font;
}

void TextToBytes(std::span<uint8_t> bytes, std::string_view text) {
    if (bytes.empty()) return;
    const size_t room = bytes.size() - 1;
    size_t used = 0;
    while (used < text.size()) {
        const size_t length =
            std::min(characterLength(static_cast<uint8_t>(text[used])), text.size() - used);
        // A character that does not fit whole is left out, not cut in half.
        if (used + length > room) break;
        used += length;
    }
    std::copy_n(reinterpret_cast<const uint8_t*>(text.data()), used, bytes.begin());
    std::fill(bytes.begin() + used, bytes.end(), uint8_t{0});
}

void TextToBytes(std::span<char> bytes, std::string_view text) {
    TextToBytes(asBytes(bytes), text);
}

std::string BytesToText(std::span<const uint8_t> bytes, size_t maxLength) {
    size_t end = 0;
    size_t characters = 0;
    while (end < bytes.size() && bytes[end] != 0 && characters < maxLength) {
        size_t length = characterLength(bytes[end]);
        // A lead byte whose trail bytes are cut off by a zero or the end of
        // the array stands for itself.
        for (size_t i = 1; i < length; ++i) {
            if (end + i >= bytes.size() || bytes[end + i] == 0) {
                length = 1;
                break;
            }
        }
        end += length;
        ++characters;
    }
    return std::string(reinterpret_cast<const char*>(bytes.data()), end);
}

std::string BytesToText(std::span<const char> bytes, size_t maxLength) {
    return BytesToText(asBytes(bytes), maxLength);
}

}  // namespace lanterra::vistrel
