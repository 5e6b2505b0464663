// The UI port: message boxes, the wait pointer, the message pump, timers,
// fonts, the user language and single instance by window title. Three
// implementations: a headless one in this core, which records every box and
// dialog event as a JSON line in $LANTERRA_UI_LOG and takes answers, one button
// caption a line, from $LANTERRA_UI_ANSWERS; Qt 6 Widgets, in the Qt module
// that is loaded only when windows are chosen; and, inside the office's
// process, the office's own toolkit (UNO AWT), in the office module that the
// office extension sets up (QtEntry.h). The core and everything linking it
// stay free of both toolkits.
//
// Dialog logic lives in plain classes; a dialog reports what it shows through
// record() and, headless, asks takeAnswer() for what the user does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanterra::ui {

enum class Icon { None, Stop, Question, Exclamation, Information };
// In the order of the MB_ button set numbers 0..5.
enum class Buttons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
// Windows dialog result ids.
enum Answer : int {
    IdOk = 1,
    IdCancel = 2,
    IdAbort = 3,
    IdRetry = 4,
    IdIgnore = 5,
    IdYes = 6,
    IdNo = 7
};

struct MessageBox {
    std::string caption;
    std::string text;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    int defaultButton = 0;  // 0 = first button, 1 = second, 2 = third
    bool topmost = false;
};

const char* iconName(Icon icon);                       // "stop", "exclamation", ...
std::vector<std::string> buttonCaptions(Buttons set);  // {"Abort", "Retry", "Ignore"}
int answerFromCaption(std::string_view caption);       // "Retry" -> IdRetry, 0 if unknown
std::string captionFromAnswer(int answer);

struct Font {
    std::string face;
    int size = 8;  // points
    bool bold = false;
    int charset = 1;  // DEFAULT_CHARSET
};

// One record of the headless log. Fields beyond the common ones go in extra,
// written as strings.
struct Event {
    std::string kind;  // "messagebox", "dialog", "state", ...
    std::string caption;
    std::string text;
    std::string icon;
    std::vector<std::string> buttons;
    std::string answer;
    bool defaulted = false;  // the answer was the default because answers ran out
    std::vector<std::pair<std::string, std::string>> extra;
};

class Ui {
  public:
    virtual ~Ui() = default;

    virtual bool headless() const = 0;

    // MessageBoxA: returns an Answer.
    virtual int messageBox(const MessageBox& box) = 0;

    virtual void setWaitCursor(bool wait) = 0;
    // Lets pending window messages and due timers run (DoEvents).
    virtual void pumpMessages() = 0;

    using TimerId = int;
    virtual TimerId startTimer(int milliseconds, bool repeating, std::function<void()> onTick) = 0;
    virtual void stopTimer(TimerId id) = 0;
    // Runs the message loop until quit(); returns its code.
    virtual int runLoop() = 0;
    virtual void quit(int code = 0) = 0;

    // Single instance by window title: a window registers its title while it is
    // open; findWindow sees titles registered by any process of this user (and
    // sandbox); bringToFront asks the owner to activate that window.
    virtual void registerWindow(std::string_view title, std::function<void()> onActivate) = 0;
    virtual void unregisterWindow(std::string_view title) = 0;
    virtual bool findWindow(std::string_view title) = 0;
    virtual bool bringToFront(std::string_view title) = 0;

    // A message that must not take the keys from the window that has them (a
    // running slide show): shown on top without activation and without
    // waiting for an answer; it stays until closeNotice() or the user closes
    // it. Recorded as kind "notice" (action "open", then "close"). A UI
    // without a window of that kind only records it. Returns its id (> 0).
    using NoticeId = int;
    virtual NoticeId showNotice(const MessageBox& box);
    virtual void closeNotice(NoticeId id);

    // Headless log and scripted answers (the Qt implementation records too when
    // $LANTERRA_UI_LOG is set, so a run can be inspected either way).
    virtual void record(const Event& event) = 0;
    // The next scripted answer, or defaultAnswer (and *defaulted = true) when
    // the answers ran out.
    virtual std::string takeAnswer(std::string_view defaultAnswer, bool* defaulted = nullptr) = 0;
};

// The process-wide port: chosen on first use from $LANTERRA_UI ("headless",
// "qt"), headless when unset and there is no display. "qt" means windows: in
// the office's process they are the office's own (never Qt there).
Ui& ui();
// The choice ui() makes on first use.
std::shared_ptr<Ui> makeUiFromEnvironment();
std::shared_ptr<Ui> setUi(std::shared_ptr<Ui> ui);  // tests; returns the previous one
std::shared_ptr<Ui> makeHeadlessUi();
// The windowed implementation of this process's window module: Qt (loaded,
// with a QApplication made when none exists) or, inside the office, the
// office's toolkit; throws std::runtime_error when there is none.
std::shared_ptr<Ui> makeQtUi();

// GetUserDefaultLangID: $LANTERRA_LANGID, else from LC_ALL/LC_MESSAGES/LANG.
uint16_t userDefaultLangId();

}  // namespace lanterra::ui
