// The examples' and pjctl's choice of the library language agrees with the
// platform's user language for every way the user can tell it.
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/LanguageVariables.h"
#include "platform/ui/Ui.h"
#include "quorvex/examples/user_language.h"

namespace {

TEST(UserLanguage, JapaneseExactlyWhenThePlatformSaysSo) {
    const struct {
        const char *langId, *lcAll, *lcMessages, *lang;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr},
        {nullptr, nullptr, nullptr, "ja_JP.UTF-8"},
        {nullptr, nullptr, nullptr, "ja"},
        {nullptr, nullptr, nullptr, "jav_ID"},  // Javanese, not Japanese
        {nullptr, nullptr, nullptr, "en_US.UTF-8"},
        {nullptr, "en_US.UTF-8", nullptr, "ja_JP.UTF-8"},
        {nullptr, "", "ja_JP.eucJP", "en_US"},
        {"1041", nullptr, nullptr, "en_US.UTF-8"},
        {"1033", nullptr, nullptr, "ja_JP.UTF-8"},
        {"junk", nullptr, nullptr, "ja_JP.UTF-8"},
        {"70000", nullptr, nullptr, "ja_JP"},
        {"2052", nullptr, nullptr, "ja_JP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            lanterra::sandbox::setLanguageVariables(c.langId, c.lcAll, c.lcMessages, c.lang));
        const bool japanese = lanterra::ui::userDefaultLangId() == USER_LANGID_JAPANESE;
        EXPECT_EQ(user_dll_language(), japanese ? PJ_LANGUAGE_JAPANESE : PJ_LANGUAGE_ENGLISH);
    }
    lanterra::sandbox::clearLanguageVariables();
}

}  // namespace
