/* The language a program built on libquorvex.so hands to PJSetDllLanguage.
 * The library starts in Japanese; a program that never sets it shows its
 * indicator and texts in Japanese to everyone.
 *
 * The user's language is told the way every Lanterra program tells it:
 * LANTERRA_LANGID (a decimal language id such as 1041), else the first of
 * LC_ALL, LC_MESSAGES, LANG that is set. The library carries Japanese and
 * English texts only, so a Japanese user gets Japanese and everyone else
 * English, as the converter chooses. */
#ifndef USER_LANGUAGE_H
#define USER_LANGUAGE_H

#include <stdlib.h>
#include <string.h>

enum {
    PJ_LANGUAGE_ENGLISH = 0, /* PJSetDllLanguage codes */
    PJ_LANGUAGE_JAPANESE = 1,
    USER_LANGID_JAPANESE = 1041
};

static int user_language_is_japanese(void) {
    const char* id = getenv("LANTERRA_LANGID");
    if (id != NULL && *id >= '0' && *id <= '9') {
        char* end = NULL;
        unsigned long value = strtoul(id, &end, 10);
        /* A malformed id is ignored, as the platform ignores it. */
        if (*end == '\0' && value > 0 && value <= 0xFFFF) return value == USER_LANGID_JAPANESE;
    }
    static const char* const names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        const char* locale = getenv(names[i]);
        if (locale == NULL || *locale == '\0') continue;
        return strncmp(locale, "ja", 2) == 0 &&
               (locale[2] == '\0' || strchr("_-.@", locale[2]) != NULL);
    }
    return 0;
}

/* The PJSetDllLanguage code for the user. */
static int user_dll_language(void) {
    return user_language_is_japanese() ? PJ_LANGUAGE_JAPANESE : PJ_LANGUAGE_ENGLISH;
}

#endif /* USER_LANGUAGE_H */
