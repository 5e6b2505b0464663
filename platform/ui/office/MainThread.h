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

// A tick on the main thread, from Impress's loop (never two at once, never
// stacked up when the loop is busy), that runs only when there is something
// to do: tick returns the milliseconds until it wants the next one, or a
// negative number to sleep until wake(). An office without a show or a timer
// of ours is then never woken by us.
class MainThreadTicker {
  public:
    // The first tick comes at once; one skipped (it would have run inside
    // the running one) comes again after retryMs.
    MainThreadTicker(css::uno::Reference<css::uno::XComponentContext> context, int retryMs,
                     std::function<int()> tick);
    ~MainThreadTicker();  // a tick already posted then does nothing
    MainThreadTicker(const MainThreadTicker&) = delete;
    MainThreadTicker& operator=(const MainThreadTicker&) = delete;

    // A tick soon, whatever the last one asked for. Any thread.
    void wake();

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace lanterra::ui::office
