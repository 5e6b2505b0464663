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

// Shows the box (a warning with OK); 0 when shown, -1 when there is nothing
// to show for this function and code.
int showErrorBox(ui::Ui& ui, const Strings& strings, int functionId, int code, int detail,
                 const char* caption, int networkHint);

}  // namespace lanterra::pjdisp
