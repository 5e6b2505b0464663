// The error message box: turns a control-library function id and result code
// into the box text, and shows it through the UI port.
#pragma once

#include <optional>
#include <string>

#include "noticor/StringTable.h"
#include "platform/ui/Ui.h"

namespace lanterra::pjdisp {

// The text for the code, in the detailed form when detail is non-zero and
// with the network advice when networkHint is 1; nothing when the function
// has no text for the code.
std::optional<std::string> errorBoxText(const Strings& strings, int functionId, int code,
                                        int detail, int networkHint);

// During a running show a box must not take the presenter's keys: the error
// is shown as a notice instead (on top, not activated, not waited for), one
// at a time, until the caller says the fault is over or the show ends.
class ErrorNotice {
  public:
    bool showing() const { return id_ != 0; }
    // The same text already up stays as it is (a retry that fails again
    // must not make the window blink); another one replaces it.
    void show(ui::Ui& ui, const ui::MessageBox& box);
    void close(ui::Ui& ui);

  private:
    ui::Ui::NoticeId id_ = 0;
    std::string caption_, text_;
};

// Shows the box (a warning with OK), or with notice given the notice; 0 when
// shown, -1 when there is nothing to show for this function and code.
int showErrorBox(ui::Ui& ui, const Strings& strings, int functionId, int code, int detail,
                 const char* caption, int networkHint, ErrorNotice* notice = nullptr);

}  // namespace lanterra::pjdisp
