// The add-in's windows inside Impress are drawn with the office's own
// toolkit: the office module (liblanterra_awt.so) is loaded from beside the
// add-in and handed the office's context before the add-in or a library it
// binds shows anything, so none of them ever loads a second toolkit.
#pragma once

#include <com/sun/star/uno/XComponentContext.hpp>
#include <string>

namespace lanterra::vistrel::impress {

// Once per process; later calls only tell how the first went. Empty when the
// module is set up, else why not (the windows are then recorded, not shown).
std::string setUpOfficeWindows(const css::uno::Reference<css::uno::XComponentContext>& context);
// The windows' timers: on Impress's main thread, from its loop.
void tickOfficeWindows();

}  // namespace lanterra::vistrel::impress
