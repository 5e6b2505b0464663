#include "platform/ui/office/MainThread.h"

#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/awt/XToolkitExperimental.hpp>
#include <condition_variable>
#include <cppuhelper/implbase1.hxx>
#include <mutex>
#include <thread>

namespace lanterra::ui::office {

namespace uno = css::uno;

namespace {

class Task : public cppu::WeakImplHelper1<css::awt::XCallback> {
  public:
    explicit Task(std::function<void()> task) : task_(std::move(task)) {}
    void SAL_CALL notify(const uno::Any&) override {
        auto task = std::move(task_);
        task_ = nullptr;
        if (!task) return;
        // Nothing may leave a callback of Impress's loop.
        try {
            task();
        } catch (...) {
        }
    }

  private:
    std::function<void()> task_;
};

}  // namespace

bool postToMainThread(const uno::Reference<uno::XComponentContext>& context,
                      std::function<void()> task) {
    try {
        auto async = css::awt::AsyncCallback::create(context);
        async->addCallback(new Task(std::move(task)), uno::Any());
        return true;
    } catch (const uno::Exception&) {
        return false;
    }
}

void pumpImpressEvents(const uno::Reference<uno::XComponentContext>& context) {
    try {
        uno::Reference<css::awt::XToolkitExperimental> toolkit(css::awt::Toolkit::create(context),
                                                               uno::UNO_QUERY);
        if (toolkit.is()) toolkit->processEventsToIdle();
    } catch (const uno::Exception&) {
    }
}

struct MainThreadTicker::State {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    bool posted = false;  // a tick waits in Impress's loop
    std::function<void()> tick;
};

MainThreadTicker::MainThreadTicker(uno::Reference<uno::XComponentContext> context, int intervalMs,
                                   std::function<void()> tick)
    : state_(std::make_shared<State>()) {
    state_->tick = std::move(tick);
    std::weak_ptr<State> weak = state_;
    // Detached, holding the state: the ticker may end on any thread, even one
    // that holds Impress's lock which a post of this thread waits for.
    std::thread([weak, context, intervalMs, state = state_] {
        std::unique_lock lock(state->mutex);
        while (!state->stop) {
            state->wake.wait_for(lock, std::chrono::milliseconds(intervalMs));
            if (state->stop || state->posted) continue;
            state->posted = true;
            lock.unlock();
            const bool ok = postToMainThread(context, [weak] {
                auto s = weak.lock();
                if (!s) return;
                {
                    std::lock_guard guard(s->mutex);
                    s->posted = false;
                    if (s->stop) return;
                }
                // A tick that lets Impress handle its events would run the
                // next tick inside itself, and that one the next: the loop
                // never got idle again (the office's end waited forever) and
                // the window system's calls nested without end. The next
                // tick waits for this one to return.
                static thread_local bool ticking = false;
                if (ticking) return;
                ticking = true;
                try {
                    s->tick();
                } catch (...) {
                    ticking = false;
                    throw;
                }
                ticking = false;
            });
            lock.lock();
            if (!ok) state->posted = false;
        }
    }).detach();
}

MainThreadTicker::~MainThreadTicker() {
    {
        std::lock_guard guard(state_->mutex);
        state_->stop = true;
    }
    state_->wake.notify_all();
}

}  // namespace lanterra::ui::office
