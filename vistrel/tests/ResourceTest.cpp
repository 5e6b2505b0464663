/*
 * Checks the text catalogue, the mapping from language names to offsets and library codes, and how
 * SelectLanguage passes the choice to the Quorvex library. A catalogue id below kEnglish is
 * Japanese text, and an id of kEnglish or above is English text for the base id that lies kEnglish
 * below it. ResString adds a language offset to a base id before it looks the text up. Language
 * tests either install a recording QuorvexApi table through SetQuorvexForTest or rebind the
 * library by file name with ResetQuorvex. They then check the sandbox's logged() events for
 * message boxes.
 */
#include <gtest/gtest.h>

#include <set>

#include "vistrel/QuorvexLibrary.h"
#include "vistrel/Resource.h"
#include "vistrel/catalogue/CatalogueTable.h"
#include "vistrel/clsRegEdit.h"
#include "vistrel/tests/AddinSandbox.h"

namespace lanterra::vistrel {
namespace {

// Entry ids already carry their language offset, hence offset 0. English ids are folded back to
// base ids, so the two sets are equal only if every base id has both texts, and BaseIdCount must
// count exactly those ids.
TEST(ResourceCatalogue, EveryBaseIdHasAJapaneseAndAnEnglishText) {
    std::set<int32_t> japanese, english;
    for (const auto& entry : catalogue::Entries()) {
        if (entry.id < kEnglish)
            japanese.insert(entry.id);
        else
            english.insert(entry.id - kEnglish);
        EXPECT_FALSE(ResString(entry.id, 0).empty()) << entry.id;
    }
    EXPECT_EQ(japanese, english);
    EXPECT_EQ(japanese.size(), catalogue::BaseIdCount());
}

// Texts are compared byte for byte, including full-width Japanese characters and the \r\n breaks
// that split message lines.
TEST(ResourceCatalogue, TextsByLanguage) {
    const struct {
        int32_t id;
        int32_t offset;
        const char* text;
    } cases[] = {
        {kMsgFontName, kJapanese, "ＭＳ Ｐゴシック"},
        {kMsgFontSize, kJapanese, "9"},
        {kMsgFontCharset, kJapanese, "1"},
        {kMsgFontName, kEnglish, "MS Sans Serif"},
        {kMsgFontSize, kEnglish, "8"},
        {kMsgFontCharset, kEnglish, "0"},
        {kMsgTitle, kEnglish, "Orvane Lanterra"},
        {kMsgSettingsTitle, kEnglish, "Orvane Lanterra / Settings"},
        {kMsgAppMissing, kEnglish,
         "An application required in program execution cannot be found.\r\n"
         "Reinstallation is required."},
        {kMsgIpInvalid, kEnglish,
         "IP Address:\r\n Invalid entry. Specify a value between 0 and 255."},
        {kMsgAnimationInfo, kEnglish,
         "Regarding the image quality of transmission image files,\r\ncompared to when "
         "animation is not supported,\r\nthere will be quality degradation when animation is "
         "supported."},
        {kMsgAppMissing, kJapanese,
         "プログラムの実行に必要なアプリケーションが見つかりません。\r\n"
         "再インストールしてください。"},
        {kMsgPortInvalid, kEnglish,
         "Port:\r\n Invalid entry. Specify a value between 1 and 65535."},
    };
    for (const auto& c : cases) {
        // The trace shows the combined id that was looked up, not the base id alone.
        SCOPED_TRACE(c.id + c.offset);
        EXPECT_EQ(ResString(c.id, c.offset), c.text);
    }
}

// German, French, Italian, Spanish and Swedish have offsets but no catalogue texts. They give an
// empty string rather than English. Ids outside the catalogue are empty too, including INT32_MIN
// with offset -1, whose sum lies outside int32_t.
TEST(ResourceCatalogue, IdsWithoutTextAreEmpty) {
    for (int32_t offset : {kGerman, kFrench, kItalian, kSpanish, kSwedish})
        EXPECT_EQ(ResString(kMsgTitle, offset), "") << offset;
    EXPECT_EQ(ResString(99, kEnglish), "");
    EXPECT_EQ(ResString(704, kJapanese), "");
    EXPECT_EQ(ResString(INT32_MAX, kEnglish), "");
    EXPECT_EQ(ResString(INT32_MIN, -1), "");
}

// Names match in any letter case but must otherwise be exact. An empty name, an unknown name, a
// leading blank or a non-ASCII name all give English with library code 0. Library codes run
// Japanese 1, English 0, then German through Swedish as 2 to 6.
TEST(ResourceLanguage, NamesToOffsetsAndLibraryCodes) {
    const struct {
        const char* name;
        int32_t offset;
        int32_t code;
    } cases[] = {
        {"JAPANESE", kJapanese, 1}, {"english", kEnglish, 0}, {"German", kGerman, 2},
        {"FRENCH", kFrench, 3},     {"italian", kItalian, 4}, {"SPANISH", kSpanish, 5},
        {"swedish", kSwedish, 6},   {"", kEnglish, 0},        {"KLINGON", kEnglish, 0},
        {" JAPANESE", kEnglish, 0}, {"日本語", kEnglish, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto choice = LanguageFromName(c.name);
        EXPECT_EQ(choice.offset, c.offset);
        EXPECT_EQ(choice.dllCode, c.code);
    }
}

// Records what the add-in hands to Quorvex.
struct QuorvexRecorder {
    // The vector is static so that setDllLanguage, a plain function pointer in the table, can
    // reach it without any captured state.
    static inline std::vector<int> languages;
    static int setDllLanguage(int language) {
        languages.push_back(language);
        return 0;
    }
    static QuorvexApi table() {
        // Value-initializing the table leaves every other entry null, so only PJSetDllLanguage is
        // available to the code under test.
        QuorvexApi api{};
        api.PJSetDllLanguage = &setDllLanguage;
        return api;
    }
};

class SelectLanguageTest : public testing::AddinSandbox {
  protected:
    void SetUp() override {
        AddinSandbox::SetUp();
        // The static vector outlives each test, so it is emptied before each one.
        QuorvexRecorder::languages.clear();
    }
    // An ASSERT inside this void helper only leaves the helper, so a failed store is reported but
    // the calling test keeps running.
    static void storeLanguage(const char* name) {
        clsRegEdit reg;
        reg.RegKey = HKEY_LOCAL_MACHINE;
        reg.SubKey = std::string(kVistrelKey);
        ASSERT_TRUE(reg.SetString("Language", name));
    }
};

TEST_F(SelectLanguageTest, StoredLanguageSetsOffsetAndLibraryCode) {
    const QuorvexApi api = QuorvexRecorder::table();
    // The table is a local of the test, so it stays valid for every SelectLanguage call below.
    SetQuorvexForTest(&api);
    storeLanguage("japanese");
    EXPECT_EQ(SelectLanguage(), kLoadOk);
    EXPECT_EQ(LanguageOffsetValue(), kJapanese);
    // ResString with no offset uses the offset that SelectLanguage just set.
    EXPECT_EQ(ResString(kMsgCancel), "キャンセル");

    storeLanguage("GERMAN");
    EXPECT_EQ(SelectLanguage(), kLoadOk);
    EXPECT_EQ(LanguageOffsetValue(), kGerman);
    // German has no catalogue texts, so even a known message id gives an empty string.
    EXPECT_EQ(ResString(kMsgCancel), "");
    // Each SelectLanguage call hands exactly one library code to Quorvex, in call order: Japanese
    // 1, then German 2.
    EXPECT_EQ(QuorvexRecorder::languages, (std::vector<int>{1, 2}));
    EXPECT_TRUE(logged().empty());
}

TEST_F(SelectLanguageTest, NoStoredLanguageIsEnglish) {
    const QuorvexApi api = QuorvexRecorder::table();
    SetQuorvexForTest(&api);
    // Japanese is preset so the test shows that a missing Language value resets the offset to
    // English instead of keeping the earlier one.
    SetLanguageOffset(kJapanese);
    EXPECT_EQ(SelectLanguage(), kLoadOk);
    EXPECT_EQ(LanguageOffsetValue(), kEnglish);
    EXPECT_EQ(QuorvexRecorder::languages, (std::vector<int>{0}));
}

// No test table is installed here, so Quorvex binds the real library, reports kLoadOk through its
// out-parameter and then accepts the language.
TEST_F(SelectLanguageTest, TheRealLibraryIsBoundByName) {
    storeLanguage("JAPANESE");
    int32_t error = -1;
    ASSERT_NE(Quorvex(&error), nullptr);
    EXPECT_EQ(error, kLoadOk);
    EXPECT_EQ(SelectLanguage(), kLoadOk);
    EXPECT_TRUE(logged().empty());
}

// A library file that does not exist fails as kLoadErrorDll. A library that loads but has none of
// the expected entry points fails as kLoadErrorEntry. Either way the stored language still sets
// the offset.
TEST_F(SelectLanguageTest, MissingLibraryOrEntryShowsMessage803) {
    const struct {
        const char* file;
        int32_t error;
    } cases[] = {
        {"libquorvex-not-installed.so", kLoadErrorDll},
        // Loads, but has none of Quorvex's entries.
        {"libnetsetra.so", kLoadErrorEntry},
    };
    storeLanguage("JAPANESE");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // ResetQuorvex drops any binding and names the file that the next Quorvex call loads.
        ResetQuorvex(c.file);
        int32_t error = kLoadOk;
        // Error starts at kLoadOk so that the test proves Quorvex itself wrote the failure code.
        EXPECT_EQ(Quorvex(&error), nullptr);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(SelectLanguage(), c.error);
        EXPECT_EQ(LanguageOffsetValue(), kJapanese);
    }
    const auto events = logged();
    // Each case makes two failing calls, Quorvex and SelectLanguage, yet only two message boxes
    // are logged across both cases, one per case.
    ASSERT_EQ(events.size(), 2u);
    for (const auto& event : events) {
        EXPECT_EQ(event.kind, "messagebox");
        EXPECT_EQ(event.caption, "Orvane Lanterra");
        // The message is in Japanese because the offset set from the stored language is still in
        // force when the box is shown.
        EXPECT_EQ(event.text, ResString(kMsgAppMissing, kJapanese));
        EXPECT_EQ(event.icon, "stop");
        EXPECT_EQ(event.buttons, (std::vector<std::string>{"OK"}));
    }
}

}  // namespace
}  // namespace lanterra::vistrel
