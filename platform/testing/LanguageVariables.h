// The variables a user's language is read from, as a table of language cases
// sets them one case after the other.
#pragma once

#include <stdlib.h>

#include <iterator>
#include <string>

namespace lanterra::sandbox {

constexpr const char* kLanguageVariables[] = {"LANTERRA_LANGID", "LC_ALL", "LC_MESSAGES", "LANG"};

// Sets LANTERRA_LANGID, LC_ALL, LC_MESSAGES and LANG (null unsets one) and
// returns them as one line for the case's trace ("- - - ja_JP.UTF-8").
inline std::string setLanguageVariables(const char* langId, const char* lcAll,
                                        const char* lcMessages, const char* lang) {
    const char* values[] = {langId, lcAll, lcMessages, lang};
    std::string trace;
    for (size_t i = 0; i < std::size(values); ++i) {
        if (values[i] != nullptr)
            ::setenv(kLanguageVariables[i], values[i], 1);
        else
            ::unsetenv(kLanguageVariables[i]);
        trace += (i ? " " : "") + std::string(values[i] ? values[i] : "-");
    }
    return trace;
}

inline void clearLanguageVariables() {
    for (const char* name : kLanguageVariables) ::unsetenv(name);
}

}  // namespace lanterra::sandbox
