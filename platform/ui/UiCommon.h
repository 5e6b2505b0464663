// What both UI implementations share: the log, scripted answers and single
// instance by title.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/ScriptedAnswers.h"
#include "platform/ui/Ui.h"
#include "platform/ui/WindowRegistry.h"

namespace lanterra::ui {

class UiCommon : public Ui {
  public:
    void registerWindow(std::string_view title, std::function<void()> onActivate) override;
    void unregisterWindow(std::string_view title) override;
    bool findWindow(std::string_view title) override;
    bool bringToFront(std::string_view title) override;

    // Appends to $LANTERRA_UI_LOG, read on each record so a test can point
    // every case at its own file; nothing is written when it is unset.
    void record(const Event& event) override;
    std::string takeAnswer(std::string_view defaultAnswer, bool* defaulted = nullptr) override;

  protected:
    WindowRegistry windows_;

  private:
    ScriptedAnswers answers_;
};

// The caption of the box's default button; a default index past the last
// button means the first, as on Windows.
std::string defaultCaption(const MessageBox& box);
// A box's text as a terminal shows it: carriage returns become line breaks.
std::string terminalText(std::string_view text);
// The log record of a message box answered with answerCaption.
Event messageBoxEvent(const MessageBox& box, const std::string& answerCaption, bool defaulted);

}  // namespace lanterra::ui
