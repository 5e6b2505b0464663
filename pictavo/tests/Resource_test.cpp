/*
 * Checks the text resources: GetText looks up a base id plus a language offset in the catalogue,
 * Format expands backslash escapes and %digit placeholders, and ReplaceMarker fills "[@]".
 * ResourceTest saves and restores the process-wide languageOffset, because GetText without an
 * offset reads it. The catalogue tests require both language sets to hold the same 176 base ids.
 * Japanese texts must also keep the markers, edge blanks and access keys of the English ones.
 */
#include "pictavo/Resource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pictavo/AppState.h"
#include "pictavo/catalogue/CatalogueTable.h"

namespace lanterra::pictavo {
namespace {

// The offset is added to the base id, so English text 3001 is looked up through 3001 plus 4000.
constexpr int32_t kJapanese = 0;
constexpr int32_t kEnglish = 4000;

// Restores the process-wide language so that other tests see the default.
class ResourceTest : public ::testing::Test {
  protected:
    void SetUp() override { savedOffset_ = app().languageOffset; }
    void TearDown() override { app().languageOffset = savedOffset_; }

  private:
    int32_t savedOffset_ = 0;
};

// hasArguments is an int flag. In the cases below only 1 fills placeholders, while 0 and -1 leave
// "%0" as written.
struct FormatCase {
    const char* name;
    std::string text;
    int hasArguments;
    std::vector<std::string> arguments;
    std::string expected;
};

// A doubled backslash becomes one, "\n" becomes CR LF, and a backslash before any other letter or
// at the end stays. "%%" becomes "%", so "%%0" gives "%0" and never the argument. A digit past the
// last argument stays, as "%0%1" with {"a"} gives "a%1", and argument text is not expanded again.
TEST(FormatTest, ExpandsEscapesAndPlaceholders) {
    const std::vector<FormatCase> cases = {
        {"empty template", "", 1, {"x"}, ""},
        {"plain text", "Export", 0, {}, "Export"},
        {"double backslash", R"(a\\b)", 0, {}, R"(a\b)"},
        {"newline", R"(a\nb)", 0, {}, "a\r\nb"},
        {"tabs continue after the pair", R"(\t\tx)", 0, {}, "\t\tx"},
        {"backslash before other letter stays", R"(HELP\ENGLISH)", 0, {}, R"(HELP\ENGLISH)"},
        {"backslash at the end", R"(dir\)", 0, {}, R"(dir\)"},
        {"pair then letter n", R"(\\n)", 0, {}, R"(\n)"},
        {"backslash before percent pair", R"(\%%)", 0, {}, R"(\%)"},
        {"double percent", "100%%", 0, {}, "100%"},
        {"percent pair then digit", "%%0", 1, {"arg"}, "%0"},
        {"percent at the end", "50%", 0, {}, "50%"},
        {"percent before letter", "%x", 0, {}, "%x"},
        {"percent before escape", R"(%\n)", 0, {}, "%\r\n"},
        {"argument", "Export to %0", 1, {"Viewer"}, "Export to Viewer"},
        {"arguments given but flag clear", "Export to %0", 0, {"Viewer"}, "Export to %0"},
        {"negative flag", "%0", -1, {"Viewer"}, "%0"},
        {"flag set, no array", "%0!", 1, {}, "%0!"},
        {"digit beyond the last argument", "%0%1", 1, {"a"}, "a%1"},
        {"last of ten arguments", "%9", 1, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, "9"},
        {"argument is not expanded again", "%0", 1, {R"(%0\n)"}, R"(%0\n)"},
        {"placeholder first", "%0 出力", 1, {"ﾋﾞｭｰﾜ"}, "ﾋﾞｭｰﾜ 出力"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format(c.text, c.hasArguments, c.arguments), c.expected) << c.name;
    }
}

// Only the first "[@]" is replaced. Spaces at both ends are trimmed only when a marker was found,
// and tabs are kept. For example "  [@] " with "  v  " gives "v".
TEST(ReplaceMarkerTest, ReplacesFirstMarkerAndTrimsOnlyThen) {
    struct Case {
        const char* name;
        std::string text;
        std::string value;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no marker keeps blanks", "  ( none ) ", "x", "  ( none ) "},
        {"incomplete marker", " [@ ", "x", " [@ "},
        {"inner blanks kept", "( All the files under [@] will be deleted. )", R"(c:\idx\)",
         R"(( All the files under c:\idx\ will be deleted. ))"},
        {"first marker only", "[@]-[@]", "x", "x-[@]"},
        {"blanks at the ends trimmed", "  [@] ", "v", "v"},
        {"blanks of the value trimmed", "[@]", "  v  ", "v"},
        {"tabs are not blanks", "\t[@]", "v", "\tv"},
        {"value holding the marker", "[@]!", "[@]", "[@]!"},
        {"nothing left", " [@] ", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplaceMarker(c.text, c.value), c.expected) << c.name;
    }
}

TEST_F(ResourceTest, LanguageOffsetSelectsTheSet) {
    app().languageOffset = kEnglish;
    EXPECT_EQ(GetText(3001), "There was an error in saving the INI file.");
    app().languageOffset = kJapanese;
    EXPECT_EQ(GetText(3001), "INI ﾌｧｲﾙの保存でｴﾗｰが発生しました。");
    EXPECT_EQ(GetText(3001, kEnglish), "There was an error in saving the INI file.");
}

// Offsets 8000 to 24000 in steps of 4000 hold no texts, so every base id under them is empty.
TEST_F(ResourceTest, OffsetsWithoutTextsGiveEmptyTexts) {
    for (int32_t offset = 8000; offset <= 24000; offset += 4000) {
        app().languageOffset = offset;
        for (int32_t base = 0; base < 4000; ++base) {
            ASSERT_EQ(GetText(base), "") << "offset " << offset << " base " << base;
        }
    }
}

// Ids missing from a set, and sums of base and offset that would leave the int32 range, all come
// back empty.
TEST(GetTextTest, MissingOrOverflowingIdsGiveEmptyTexts) {
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {0, kEnglish},
        {14, kJapanese},
        {3999, kEnglish},
        {-1, kJapanese},
        {std::numeric_limits<int32_t>::max(), kEnglish},
        {std::numeric_limits<int32_t>::min(), -1},
        {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()},
    };
    for (const auto& [base, offset] : cases) {
        EXPECT_EQ(GetText(base, offset), "") << base << " + " << offset;
    }
}

// Texts keep their edge blanks and backslashes as stored, such as "Slides " and HELP\ENGLISH.
TEST(CatalogueTest, EnglishTextsKeepBlanksAndBackslashes) {
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {9, " / "},
        {12, "MS Sans Serif"},
        {13, "8"},
        {111, "Press [Cancel] to stop."},
        {1015, "( All the files under [@] will be deleted. )"},
        {1020, "Slides "},
        {1022, R"(HELP\ENGLISH)"},
        {1024, "PictavoHelpE.chm"},
        {2001, "Extensions other than 'IDX' cannot be specified. Check the file name."},
        {2007, ":  Cannot be found. Check the file name."},
        {2500, " 640 X 480 dots"},
        {2509, " 768 X 1024 dots"},
        {2514, " 1080 X 1920 dots"},
        {3210, ": Delete"},
        {3502, "'Importation of the PowerPoint file' cannot be executed."},
        {3601, " :Index ( "},
        {3602, " ) has been created."},
        {3605, "?"},
        {3658, "There was an error in saving the multi file. "},
        {3700, "Index name:"},
        {3800, "Export to %0"},
    };
    for (const auto& [base, expected] : cases) {
        EXPECT_EQ(GetText(base, kEnglish), expected) << "base id " << base;
    }
}

TEST(CatalogueTest, JapaneseTextsOfDifferentKind) {
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {12, "ＭＳ Ｐゴシック"},     {13, "9"},
        {1022, R"(HELP\JAPANESE)"},  {1024, "PictavoHelpJ.chm"},
        {1025, "PictavoaHelpJ.chm"}, {2500, " 640 X 480 ﾄﾞｯﾄ"},
        {3800, "%0 出力"},           {3804, "ﾋﾞｭｰﾜ"},
    };
    for (const auto& [base, expected] : cases) {
        EXPECT_EQ(GetText(base, kJapanese), expected) << "base id " << base;
    }
}

// Scans base ids 0 to 3999 and keeps those with non-empty text under the given offset.
std::set<int32_t> BaseIdsWithText(int32_t offset) {
    std::set<int32_t> ids;
    for (int32_t base = 0; base < 4000; ++base) {
        if (!GetText(base, offset).empty()) ids.insert(base);
    }
    return ids;
}

// The fifteen ranges add up to 176 ids. The catalogue holds one entry per id in each of the two
// languages, 352 in all.
TEST(CatalogueTest, BothLanguagesHoldTheSameBaseIds) {
    std::set<int32_t> expected;
    const std::vector<std::pair<int32_t, int32_t>> groups = {
        {1, 13},      {100, 114},   {500, 506},   {1001, 1027}, {1500, 1509},
        {2000, 2013}, {2200, 2207}, {2500, 2514}, {3000, 3006}, {3200, 3218},
        {3500, 3502}, {3600, 3618}, {3650, 3662}, {3700, 3700}, {3800, 3804}};
    for (const auto& [first, last] : groups) {
        for (int32_t id = first; id <= last; ++id) expected.insert(id);
    }
    ASSERT_EQ(expected.size(), 176u);
    EXPECT_EQ(BaseIdsWithText(kEnglish), expected);
    EXPECT_EQ(BaseIdsWithText(kJapanese), expected);
    EXPECT_EQ(catalogue::BaseIdCount(), expected.size());
    EXPECT_EQ(catalogue::Entries().size(), 2 * expected.size());
}

// Callers put values into "[@]" and "%0" and lay texts out by their blanks, so a
// translation must keep them; access keys must stay on the same letter.
TEST(CatalogueTest, JapaneseKeepsMarkersBlanksAndAccessKeys) {
    // Every text here is non-empty, so front() and back() are always valid.
    for (const int32_t base : BaseIdsWithText(kEnglish)) {
        const std::string english = GetText(base, kEnglish);
        const std::string japanese = GetText(base, kJapanese);
        for (const std::string marker : {"[@]", "%0"}) {
            EXPECT_EQ(english.find(marker) != std::string::npos,
                      japanese.find(marker) != std::string::npos)
                << "base id " << base << " marker " << marker;
        }
        EXPECT_EQ(english.front() == ' ', japanese.front() == ' ') << "base id " << base;
        EXPECT_EQ(english.back() == ' ', japanese.back() == ' ') << "base id " << base;
        // An ampersand with a letter after it is an access key, and that same two-character pair
        // must appear in the Japanese text. A trailing ampersand is skipped.
        const auto ampersand = english.find('&');
        if (ampersand != std::string::npos && ampersand + 1 < english.size()) {
            EXPECT_NE(japanese.find(english.substr(ampersand, 2)), std::string::npos)
                << "base id " << base;
        }
    }
}

// Text 3800 is formatted with text 3804 as its one argument, in each language.
TEST(CatalogueTest, ExportTitleInBothLanguages) {
    for (const auto& [offset, expected] : std::vector<std::pair<int32_t, std::string>>{
             {kEnglish, "Export to Viewer"}, {kJapanese, "ﾋﾞｭｰﾜ 出力"}}) {
        EXPECT_EQ(Format(GetText(3800, offset), 1, {GetText(3804, offset)}), expected);
    }
}

}  // namespace
}  // namespace lanterra::pictavo
