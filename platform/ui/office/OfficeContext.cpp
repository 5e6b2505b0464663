/*
 * Keeps the office's component context in one global guarded by a mutex, set through the module's
 * install entry, and uses it to find the container window of the office's active frame.
 */
#include "platform/ui/office/OfficeContext.h"

#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <mutex>

#include "platform/ui/QtEntry.h"

namespace lanterra::ui::office {

namespace uno = css::uno;

namespace {

std::mutex gMutex;
uno::Reference<uno::XComponentContext> gContext;

}  // namespace

uno::Reference<uno::XComponentContext> officeContext() {
    std::lock_guard lock(gMutex);
    return gContext;
}

void setOfficeContext(const uno::Reference<uno::XComponentContext>& context) {
    std::lock_guard lock(gMutex);
    gContext = context;
}

uno::Reference<css::awt::XWindowPeer> activeWindowPeer() {
    auto context = officeContext();
    if (!context.is()) return {};
    try {
        auto desktop = css::frame::Desktop::create(context);
        uno::Reference<css::frame::XFrame> frame = desktop->getActiveFrame();
        // With no active frame, the desktop's current frame is tried; with neither, the result is
        // an empty reference.
        if (!frame.is()) frame = desktop->getCurrentFrame();
        if (!frame.is()) return {};
        return uno::Reference<css::awt::XWindowPeer>(frame->getContainerWindow(), uno::UNO_QUERY);
    } catch (const uno::Exception&) {
        return {};
    }
}

}  // namespace lanterra::ui::office

LANTERRA_QT_ENTRY void lanterra_awt_install(void* componentContext) {
    lanterra::ui::office::setOfficeContext(
        static_cast<css::uno::XComponentContext*>(componentContext));
}
