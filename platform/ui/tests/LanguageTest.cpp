/*
 * Tests that userDefaultLangId takes a numeric override first, then the first non-empty of LC_ALL,
 * LC_MESSAGES and LANG, and gives 1033 for any locale not in the table or when nothing is set.
 */
#include <gtest/gtest.h>

#include "platform/testing/LanguageVariables.h"
#include "platform/ui/Ui.h"

namespace lanterra::ui {
namespace {

struct LangCase {
    const char* langId;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    uint16_t expected;
};

TEST(UserDefaultLangId, FollowsOverrideThenLocaleVariables) {
    // An override that is not a number or does not fit the 16-bit result is ignored, as junk,
    // 70000 and -1 show, and the locale variables decide instead.
    const LangCase cases[] = {
        {nullptr, nullptr, nullptr, nullptr, 1033},
        {nullptr, nullptr, nullptr, "ja_JP.UTF-8", 1041},
        {nullptr, nullptr, nullptr, "zh_CN.UTF-8", 2052},
        {nullptr, nullptr, nullptr, "zh_TW.UTF-8", 1028},
        {nullptr, nullptr, nullptr, "zh_HK", 3076},
        {nullptr, nullptr, nullptr, "ko_KR.eucKR", 1042},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", 1033},
        {nullptr, nullptr, nullptr, "C.UTF-8", 1033},
        {nullptr, "ko_KR.UTF-8", "ja_JP.UTF-8", "zh_CN.UTF-8", 1042},  // LC_ALL first
        {nullptr, "", "ja_JP.UTF-8", "zh_CN.UTF-8", 1041},             // empty is skipped
        {nullptr, nullptr, "", "zh_TW.UTF-8", 1028},
        {"1041", nullptr, nullptr, "en_US.UTF-8", 1041},
        {"2052", "ko_KR", nullptr, nullptr, 2052},
        {"junk", nullptr, nullptr, "ja_JP", 1041},  // a bad override is ignored
        {"70000", nullptr, nullptr, nullptr, 1033},
        {"-1", nullptr, nullptr, nullptr, 1033},
    };
    for (const auto& c : cases) {
        // The helper's result names the values it set, so a failing row shows which case it was.
        SCOPED_TRACE(sandbox::setLanguageVariables(c.langId, c.lcAll, c.lcMessages, c.lang));
        EXPECT_EQ(userDefaultLangId(), c.expected);
    }
    // Clearing afterwards keeps the last row's values out of later tests.
    sandbox::clearLanguageVariables();
}

}  // namespace
}  // namespace lanterra::ui
