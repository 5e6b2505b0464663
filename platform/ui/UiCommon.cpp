/*
 * Implements the parts of the Ui port that are common to both implementations. Window-title calls
 * go to the WindowRegistry member, record appends a line only when $LANTERRA_UI_LOG is set, and
 * takeAnswer goes to the ScriptedAnswers member. The free helpers build what a message box shows
 * and what it logs.
 */
#include "platform/ui/UiCommon.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/HeadlessLog.h"

namespace lanterra::ui {

void UiCommon::registerWindow(std::string_view title, std::function<void()> onActivate) {
    windows_.registerWindow(title, std::move(onActivate));
}

void UiCommon::unregisterWindow(std::string_view title) {
    windows_.unregisterWindow(title);
}

bool UiCommon::findWindow(std::string_view title) {
    return windows_.findWindow(title);
}

bool UiCommon::bringToFront(std::string_view title) {
    return windows_.bringToFront(title);
}

void UiCommon::record(const Event& event) {
    const char* path = std::getenv("LANTERRA_UI_LOG");
    if (path == nullptr || *path == '\0') return;
    appendEventLine(path, event);
}

std::string UiCommon::takeAnswer(std::string_view defaultAnswer, bool* defaulted) {
    return answers_.take(defaultAnswer, defaulted);
}

std::string defaultCaption(const MessageBox& box) {
    std::vector<std::string> captions = buttonCaptions(box.buttons);
    // A negative index counts as 0. For YesNo with defaultButton 2, the index is past both
    // captions, so "Yes" is chosen.
    size_t index = box.defaultButton >= 0 ? static_cast<size_t>(box.defaultButton) : 0;
    return index < captions.size() ? captions[index] : captions.front();
}

Event messageBoxEvent(const MessageBox& box, const std::string& answerCaption, bool defaulted) {
    Event event;
    event.kind = "messagebox";
    event.caption = box.caption;
    event.text = box.text;
    event.icon = iconName(box.icon);
    event.buttons = buttonCaptions(box.buttons);
    event.answer = answerCaption;
    event.defaulted = defaulted;
    // Topmost is logged only when set, as the string "true".
    if (box.topmost) event.extra.emplace_back("topmost", "true");
    return event;
}

std::string terminalText(std::string_view text) {
    std::string shown(text);
    // Every CR becomes a newline, so "a\r\nb" shows as "a\n\nb".
    std::replace(shown.begin(), shown.end(), '\r', '\n');
    return shown;
}

}  // namespace lanterra::ui
