// The transfer indicator: at most one modeless dialog showing a path line, a
// status line, the estimated remaining time, a progress bar (0..30000) and a
// Cancel button. This class holds all of its logic; a view only shows the
// model and reports Cancel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "noticor/DialogHost.h"
#include "noticor/StringTable.h"

namespace lanterra::pjdisp {

struct IndicatorModel {
    std::string title;
    std::string pathLine;
    std::string status;
    std::string remaining;
    std::string cancelText;
    int progress = 0;
    int state = 0;
};

class IndicatorView {
  public:
    virtual ~IndicatorView() = default;
    virtual void show(const IndicatorModel& model) = 0;
    // Room for the path line and the width of a text in it, in one unit.
    virtual int pathWidth() const = 0;
    virtual int textWidth(const std::string& text) const = 0;
};

// Without windows: nothing to draw; widths are display columns, 60 of them.
class PlainIndicatorView : public IndicatorView {
  public:
    void show(const IndicatorModel&) override {}
    int pathWidth() const override { return 60; }
    int textWidth(const std::string& text) const override { return textColumns(text); }
};

// The path line: drive + folder + name + extension, the folder shortened by
// two characters at a time (never inside a multi-byte character) with "..."
// before the name until it fits or the folder is used up.
std::string shortenPath(const std::string& path, int width,
                        const std::function<int(const std::string&)>& measure);
// File name and extension of a path.
std::string fileNamePart(const std::string& path);
// Seconds left: ceiling(elapsed x (total - sent) / (sent x 1000)).
uint32_t remainingSeconds(uint32_t elapsedMs, uint32_t sent, uint32_t total);
// Progress bar position of a display state (state 2 uses the block formula).
int statePosition(int state);

class Indicator {
  public:
    using ViewFactory = std::function<std::unique_ptr<IndicatorView>(Indicator&)>;

    Indicator(const Strings& strings, DialogHost host, ViewFactory makeView);
    ~Indicator();

    int open(const char* path, int totalBlocks, uint32_t startTick);
    int updateStatus(int state, int blocks, uint32_t startTick);
    int updateBlock(int sent);
    int updatePathMessage(const char* text, int mode);
    int close();
    int check(int* out) const;

    // Cancel button or the system close: the window goes, the flags stay.
    void cancel();
    // 0: the window appears at open, as outside a show. Otherwise it appears
    // only once the dialog has been open this long (a running show: a quick
    // transfer shows nothing and takes nothing from the show), and a window
    // that never appeared costs no pause at close.
    void setAppearDelay(uint32_t milliseconds) { appearDelay_ = milliseconds; }
    // One beat of the connecting animation.
    void timerTick();

    bool hasDialog() const { return dialog_ != nullptr; }
    bool windowShown() const { return dialog_ && dialog_->view != nullptr; }
    const IndicatorModel& model() const;
    uint16_t sent() const { return dialog_ ? dialog_->sent : 0; }
    uint16_t total() const { return dialog_ ? dialog_->total : 0; }

  private:
    struct Dialog {
        std::unique_ptr<IndicatorView> view;
        std::string path;
        uint16_t total = 0;
        uint16_t sent = 0;
        uint32_t startTick = 0;
        int state = 0;
        int lastPercent = -1;
        bool cancelled = false;
        int timer = 0;
        uint32_t openTick = 0;
        int appearTimer = 0;
        bool everShown = false;
        bool closing = false;
        // The path line holds a text of its own rather than the path.
        bool pathIsText = false;
        IndicatorModel model;
    };

    // 1 cancelled, -1 no dialog, 0 go on.
    int gate() const;
    void showPath(const std::string& line);
    void refreshTitleFromPath();
    void refreshProgressTexts(bool remaining);
    void startAnimation();
    void stopAnimation();
    void render(const char* action);
    // Makes the window once the appear delay has passed; false when it
    // could not be made.
    bool makeView();
    void appearIfDue();
    void stopAppearTimer();
    // Lets the dialog's events run; headless, takes one scripted answer.
    void pump();

    const Strings& strings_;
    DialogHost host_;
    ViewFactory makeView_;
    std::unique_ptr<Dialog> dialog_;
    bool cancelledAtClose_ = false;
    uint32_t appearDelay_ = 0;
};

}  // namespace lanterra::pjdisp

namespace lanterra::pjdisp {
// Face for the path line under the user's default language: the Chinese and
// Korean faces, the Japanese dialog face for Japanese, empty for the rest
// (they keep the dialog font).
std::string pathFontFace(uint16_t languageId);
}  // namespace lanterra::pjdisp
