// The office's component context, handed to the office module by the office
// extension when it starts; everything the module draws goes through it.
#pragma once

#include <com/sun/star/awt/XWindowPeer.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

namespace lanterra::ui::office {

// Entry of the module (extern "C", LANTERRA_QT_ENTRY): sets the context, an
// XComponentContext* the caller keeps alive for the life of the office.
inline constexpr const char* kInstallEntry = "lanterra_awt_install";
using InstallEntry = void(void* componentContext);
// Entry of the module: runs the due timers of its windows; the extension calls
// it from the office's loop, on the office's main thread.
inline constexpr const char* kTickEntry = "lanterra_awt_tick";
using TickEntry = void();

css::uno::Reference<css::uno::XComponentContext> officeContext();
void setOfficeContext(const css::uno::Reference<css::uno::XComponentContext>& context);

// The window new windows belong to: the active frame's, or none.
css::uno::Reference<css::awt::XWindowPeer> activeWindowPeer();

}  // namespace lanterra::ui::office
