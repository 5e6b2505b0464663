// The UI port of command-line programs. A script started from a desktop
// session must not hang on a box nobody sees, so these programs run without
// windows unless $LANTERRA_UI=qt asks for them, and the texts their boxes
// would have shown go to standard error.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>

#include "platform/ui/Ui.h"

namespace lanterra::ui {

// Called first by a command-line program. Sets $LANTERRA_UI to "headless"
// unless it is "qt" (the libraries the program loads keep ports of their own
// and choose from the same variable) and, with echoBoxes, sets
// $LANTERRA_UI_ECHO so that every headless message box also writes its text
// to standard error. Then installs the port so chosen.
void useCommandLineUi(bool echoBoxes);

// Forwards everything to inner; the text of each message box that `wanted`
// accepts (every box when it is empty) is written to err before it is shown.
std::shared_ptr<Ui> makeEchoingUi(std::shared_ptr<Ui> inner, std::ostream& err,
                                  std::function<bool(const MessageBox&)> wanted = {});

}  // namespace lanterra::ui
