#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "vistrel/Resource.h"
#include "vistrel/SharedRoutines.h"
#include "vistrel/tests/AddinSandbox.h"

namespace lanterra::vistrel {
namespace {

std::vector<uint8_t> toBytes(size_t size, std::string_view text) {
    std::vector<uint8_t> bytes(size, 0xAA);
    TextToBytes(std::span<uint8_t>(bytes), text);
    return bytes;
}

TEST(TextToBytes, KeepsWhatFitsBeforeTheFinalZeroAndZeroFillsTheRest) {
    const struct {
        size_t size;
        std::string text;
        std::string expected;  // the bytes before the zero fill
    } cases[] = {
        {8, "COM1", "COM1"},
        {5, "COM12", "COM1"},  // one byte stays for the zero
        {5, "COM1", "COM1"},   // exactly fits
        {1, "anything", ""},   // room for the zero only
        {8, "", ""},
        {8, "ab\xE3\x81\x82", "ab\xE3\x81\x82"},  // a three-byte character fits
        {5, "ab\xE3\x81\x82", "ab"},              // it is left out whole, not cut
        {6, "\xE3\x81\x82\xE3\x81\x84", "\xE3\x81\x82"},
        {4, "a\x82z", "a\x82z"},  // a stray byte is one character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.size));
        const auto bytes = toBytes(c.size, c.text);
        ASSERT_EQ(bytes.size(), c.size);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + c.expected.size()), c.expected);
        for (size_t i = c.expected.size(); i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0) << i;
    }
}

TEST(TextToBytes, AnEmptyArrayIsLeftAlone) {
    std::vector<uint8_t> none;
    TextToBytes(std::span<uint8_t>(none), "text");
    EXPECT_TRUE(none.empty());
}

TEST(BytesToText, StopsAtTheFirstZeroOrAfterMaxCharacters) {
    const struct {
        std::string bytes;
        size_t max;
        std::string text;
    } cases[] = {
        {std::string("COM1\0junk", 9), 100, "COM1"},
        {"192.168.0.10", 100, "192.168.0.10"},  // no zero at all: the whole array
        {"192.168.0.10", 3, "192"},
        {"\xE3\x81\x82\xE3\x81\x84x", 2, "\xE3\x81\x82\xE3\x81\x84"},  // characters, not bytes
        {std::string("a\xE3\x81\0b", 5), 10, "a\xE3\x81"},  // a cut character stays as bytes
        {"\xE3\x81", 10, "\xE3\x81"},
        {"", 10, ""},
        {"abc", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(BytesToText(std::span<const char>(c.bytes.data(), c.bytes.size()), c.max),
                  c.text);
    }
}

TEST(TextToBytes, RoundTripsThroughBytesToText) {
    std::array<char, 31> field{};
    for (const std::string& text : {std::string("10.0.0.7"), std::string(),
                                    std::string("プロジェクター"), std::string(40, 'x')}) {
        TextToBytes(std::span<char>(field), text);
        const std::string back = BytesToText(std::span<const char>(field), field.size());
        EXPECT_EQ(back, text.substr(0, field.size() - 1));
        EXPECT_EQ(field.back(), 0);
    }
}

class FontTest : public testing::AddinSandbox {};

TEST_F(FontTest, DialogFontFollowsTheLanguage) {
    SetLanguageOffset(kJapanese);
    LoadFontSettings(state().fonts);
    EXPECT_EQ(state().fonts.name, "ＭＳ Ｐゴシック");
    EXPECT_DOUBLE_EQ(state().fonts.size, 9.0);
    EXPECT_EQ(state().fonts.charset, 1);
    EXPECT_EQ(FormFont(state().fonts).size, 9);

    SetLanguageOffset(kEnglish);
    LoadFontSettings(state().fonts);
    EXPECT_EQ(FormFont(state().fonts).face, "MS Sans Serif");
    EXPECT_EQ(FormFont(state().fonts).size, 8);
    EXPECT_EQ(FormFont(state().fonts).charset, 0);

    // No texts in German: an empty face and size, which leaves the choice to
    // the toolkit's default.
    SetLanguageOffset(kGerman);
    LoadFontSettings(state().fonts);
    EXPECT_EQ(state().fonts.name, "");
    EXPECT_DOUBLE_EQ(state().fonts.size, 0.0);
}

TEST_F(FontTest, LocaleFontByLanguageId) {
    // Japanese comes from the Japanese texts whatever the display language.
    SetLanguageOffset(kEnglish);
    const struct {
        uint16_t langId;
        const char* face;  // nullptr: the control is left as it is
        int size;
    } cases[] = {
        {1042, "Noto Sans CJK KR", 9},
        {2066, "Noto Sans CJK KR", 9},
        {1028, "MingLiU", 9},
        {3076, "MingLiU", 9},
        {4100, "MingLiU", 9},
        {5124, "MingLiU", 9},
        {2052, "SimSun", 9},
        {1041, "ＭＳ Ｐゴシック", 9},
        {1033, nullptr, 0},
        {1031, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.langId);
        const auto font = LocaleFont(c.langId);
        if (c.face == nullptr) {
            EXPECT_FALSE(font.has_value());
            continue;
        }
        ASSERT_TRUE(font.has_value());
        EXPECT_EQ(font->face, c.face);
        EXPECT_EQ(font->size, c.size);
        EXPECT_FALSE(font->bold);
    }
}

}  // namespace
}  // namespace lanterra::vistrel
