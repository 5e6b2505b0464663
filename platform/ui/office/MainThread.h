// The office's main thread as the only thread for code running inside the
// office. UNO calls reach us on bridge threads (a script, the converter) or
// deep inside the office's own call stacks (document events, the slide show);
// the add-in and its windows expect the program's user-interface thread with
// nothing half done underneath, so every call into them is posted to the
// office's loop first.
#pragma once

#include <com/sun/star/uno/XComponentContext.hpp>
#include <functional>
#include <memory>

namespace lanterra::ui::office {

// Runs task on Impress's main thread from its event loop, soon. Safe from any
// thread; false when Impress no longer takes callbacks (it is closing).
bool postToMainThread(const css::uno::Reference<css::uno::XComponentContext>& context,
                      std::function<void()> task);

// Lets Impress handle its pending events (input, painting, its timers) from
// inside a wait of the add-in. Main thread only.
void pumpImpressEvents(const css::uno::Reference<css::uno::XComponentContext>& context);

// A repeating tick on the main thread: every interval, tick runs from
// Impress's loop (never two at once, never stacked up when the loop is busy).
class MainThreadTicker {
  public:
    MainThreadTicker(css::uno::Reference<css::uno::XComponentContext> context, int intervalMs,
                     std::function<void()> tick);
    ~MainThreadTicker();  // a tick already posted then does nothing
    MainThreadTicker(const MainThreadTicker&) = delete;
    MainThreadTicker& operator=(const MainThreadTicker&) = delete;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace lanterra::ui::office
