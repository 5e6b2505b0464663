// Projector names from their bytes: UTF-8 as it is, the code page otherwise,
// with the bytes kept.
#include <gtest/gtest.h>

#include "pjctl/NameText.h"

namespace lanterra::pjctl::tool {
namespace {

TEST(NameText, DecodesAsUtf8OrTheCodePageAndKeepsBytesThatWereNot) {
    const struct {
        const char* bytes;
        bool japanese;
        const char* text;
        const char* rawHex;  // nullptr: none kept
    } cases[] = {
        {"PJSIM", false, "PJSIM", nullptr},
        {"Salle-\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", false,
         "Salle-\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", nullptr},
        {"Salle-\xE9", false, "Salle-\xC3\xA9", "53616c6c652de9"},           // code page 1252
        {"\x93\xFA\x96\x7B", true, "\xE6\x97\xA5\xE6\x9C\xAC", "93fa967b"},  // code page 932
        // Bytes the code page has no character for are replaced, never dropped.
        {"A\x81", false, "A\xEF\xBF\xBD", "4181"},
        {"\xC0\xAF", false, "\xC3\x80\xC2\xAF", "c0af"},  // an overlong form is not UTF-8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const NameText name = decodeName(c.bytes, c.japanese);
        EXPECT_EQ(name.text, c.text);
        EXPECT_EQ(name.rawHex.has_value(), c.rawHex != nullptr);
        if (c.rawHex) {
            EXPECT_EQ(*name.rawHex, c.rawHex);
        }
    }
}

}  // namespace
}  // namespace lanterra::pjctl::tool
