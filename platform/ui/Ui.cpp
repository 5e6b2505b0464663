/*
 * Maps the Ui port's enums to the names and captions that the log and scripted answers use. It
 * also holds the process-wide port and derives a Windows language id from the environment. ui()
 * creates the port lazily under gUiMutex through makeUiFromEnvironment, and setUi swaps it out.
 * The default showNotice and closeNotice only record events, with ids taken from one atomic
 * counter.
 */
#include "platform/ui/Ui.h"

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "platform/ui/QtEntry.h"

namespace lanterra::ui {

const char* iconName(Icon icon) {
    switch (icon) {
        case Icon::Stop:
            return "stop";
        case Icon::Question:
            return "question";
        case Icon::Exclamation:
            return "exclamation";
        case Icon::Information:
            return "information";
        case Icon::None:
            break;
    }
    // Reached by Icon::None and by any value outside the enum.
    return "none";
}

std::vector<std::string> buttonCaptions(Buttons set) {
    switch (set) {
        case Buttons::Ok:
            return {"OK"};
        case Buttons::OkCancel:
            return {"OK", "Cancel"};
        case Buttons::AbortRetryIgnore:
            return {"Abort", "Retry", "Ignore"};
        case Buttons::YesNoCancel:
            return {"Yes", "No", "Cancel"};
        case Buttons::YesNo:
            return {"Yes", "No"};
        case Buttons::RetryCancel:
            return {"Retry", "Cancel"};
    }
    // Reached only by a value outside the enum, so a caption list is never empty.
    return {"OK"};
}

namespace {
std::atomic<int> g_nextNotice{1};
}  // namespace

Ui::NoticeId Ui::showNotice(const MessageBox& box) {
    // Post-increment on the atomic gives the first notice id 1, and concurrent callers distinct
    // ids; the ids are never 0 or negative as long as the counter does not wrap.
    const NoticeId id = g_nextNotice++;
    Event e;
    e.kind = "notice";
    e.caption = box.caption;
    e.text = box.text;
    e.icon = iconName(box.icon);
    e.buttons = buttonCaptions(box.buttons);
    e.extra = {{"action", "open"}, {"notice", std::to_string(id)}};
    record(e);
    return id;
}

void Ui::closeNotice(NoticeId id) {
    // showNotice never hands out such an id, so nothing is recorded for it.
    if (id <= 0) return;
    Event e;
    e.kind = "notice";
    e.extra = {{"action", "close"}, {"notice", std::to_string(id)}};
    record(e);
}

namespace {

struct AnswerCaption {
    int answer;
    const char* caption;
};
// One table serves both directions, caption to answer and answer to caption.
constexpr AnswerCaption kAnswerCaptions[] = {
    {IdOk, "OK"},         {IdCancel, "Cancel"}, {IdAbort, "Abort"}, {IdRetry, "Retry"},
    {IdIgnore, "Ignore"}, {IdYes, "Yes"},       {IdNo, "No"},
};

bool hasText(const char* value) {
    return value != nullptr && *value != '\0';
}

std::mutex gUiMutex;
std::shared_ptr<Ui> gUi;

}  // namespace

std::shared_ptr<Ui> makeUiFromEnvironment() {
    const char* wanted = std::getenv("LANTERRA_UI");
    std::string choice = hasText(wanted) ? wanted : "";
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // A prefix test, so any platform name that starts with "offscreen" or "minimal" also counts as
    // windowless.
    bool windowless = hasText(platform) && (std::string_view(platform).rfind("offscreen", 0) == 0 ||
                                            std::string_view(platform).rfind("minimal", 0) == 0);
    bool display = hasText(std::getenv("DISPLAY")) || hasText(std::getenv("WAYLAND_DISPLAY"));
    // An unset choice becomes "qt" when DISPLAY or WAYLAND_DISPLAY is non-empty, and "headless"
    // otherwise.
    if (choice.empty()) choice = display ? "qt" : "headless";
    if (choice == "qt") {
        // Qt would abort the process without a display; a run that cannot show
        // windows still records what it would have shown. Inside the office
        // the office's own toolkit shows them, wherever it draws.
        if (!display && !windowless && !insideOffice()) {
            std::fprintf(stderr, "lanterra: no display for LANTERRA_UI=qt, running headless\n");
        } else {
            try {
                return makeQtUi();
            } catch (const std::exception& error) {
                std::fprintf(stderr, "lanterra: %s, running headless\n", error.what());
            }
        }
    } else if (choice != "headless") {
        std::fprintf(stderr, "lanterra: unknown LANTERRA_UI=%s, running headless\n",
                     choice.c_str());
    }
    // Every path that does not return a Qt port ends here, including an explicit "headless".
    return makeHeadlessUi();
}

namespace {

// "zh_TW.UTF-8" is cut at '.' to "zh_TW", giving language "zh" and region "TW", which yields 1028.
// "zh_CN" yields 2052, and "C" or "de_DE" fall through to 1033. Regions are compared
// case-sensitively.
uint16_t langIdFromLocale(std::string_view locale) {
    size_t end = locale.find_first_of(".@");
    if (end != std::string_view::npos) locale = locale.substr(0, end);
    std::string_view language = locale.substr(0, locale.find_first_of("_-"));
    std::string_view region =
        language.size() < locale.size() ? locale.substr(language.size() + 1) : "";
    if (language == "ja") return 1041;
    if (language == "ko") return 1042;
    if (language == "zh") {
        if (region == "TW") return 1028;
        if (region == "HK") return 3076;
        return 2052;
    }
    return 1033;
}

}  // namespace

// Lengths must match and letters match in any case: "retry" gives IdRetry, while "Re" or "Retry "
// give 0.
int answerFromCaption(std::string_view caption) {
    for (const auto& entry : kAnswerCaptions) {
        if (caption.size() == std::string_view(entry.caption).size() &&
            ::strncasecmp(caption.data(), entry.caption, caption.size()) == 0) {
            return entry.answer;
        }
    }
    return 0;
}

// An answer that is not in the table gives an empty string.
std::string captionFromAnswer(int answer) {
    for (const auto& entry : kAnswerCaptions) {
        if (entry.answer == answer) return entry.caption;
    }
    return {};
}

Ui& ui() {
    // The lock covers only creation and lookup. The returned reference is to the object gUi held
    // at that moment.
    std::lock_guard lock(gUiMutex);
    if (!gUi) gUi = makeUiFromEnvironment();
    return *gUi;
}

std::shared_ptr<Ui> setUi(std::shared_ptr<Ui> next) {
    std::lock_guard lock(gUiMutex);
    // The previous port goes back to the caller, so a test can restore it with a second setUi.
    std::shared_ptr<Ui> previous = std::move(gUi);
    gUi = std::move(next);
    return previous;
}

uint16_t userDefaultLangId() {
    // The first character must be a digit, so strtoul never sees a sign or leading space. "1041"
    // gives 1041, while "1041x", "0" or "70000" fall through to the locale.
    if (const char* id = std::getenv("LANTERRA_LANGID"); hasText(id) && *id >= '0' && *id <= '9') {
        char* end = nullptr;
        unsigned long value = std::strtoul(id, &end, 10);
        if (*end == '\0' && value > 0 && value <= 0xFFFF) return static_cast<uint16_t>(value);
    }
    // The first of these that is set decides, even when it maps to the 1033 fallback.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* locale = std::getenv(name); hasText(locale))
            return langIdFromLocale(locale);
    }
    return 1033;
}

}  // namespace lanterra::ui
