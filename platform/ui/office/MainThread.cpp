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
    bool woken = false;
    bool posted = false;  // a tick waits in Impress's loop
    int nextMs = 0;       // < 0: until woken
    std::function<int()> tick;
};

MainThreadTicker::MainThreadTicker(uno::Reference<uno::XComponentContext> context, int retryMs,
                                   std::function<int()> tick)
    : state_(std::make_shared<State>()) {
    state_->tick = std::move(tick);
    std::weak_ptr<State> weak = state_;
    // Detached, holding the state: the ticker may end on any thread, even one
    // that holds Impress's lock which a post of this thread waits for.
    std::thread([weak, context, retryMs, state = state_] {
        std::unique_lock lock(state->mutex);
        const auto due = [&state] { return state->stop || state->woken; };
        while (!state->stop) {
            if (state->nextMs < 0) {
                state->wake.wait(lock, due);
            } else {
                state->wake.wait_for(lock, std::chrono::milliseconds(state->nextMs), due);
            }
            if (state->stop) break;
            state->woken = false;
            state->posted = true;
            lock.unlock();
            const bool ok = postToMainThread(context, [weak, retryMs] {
                auto s = weak.lock();
                if (!s) return;
                {
                    std::lock_guard guard(s->mutex);
                    if (s->stop) return;
                }
                // A tick that lets Impress handle its events would run the
                // next tick inside itself, and that one the next: the loop
                // never got idle again (the office's end waited forever) and
                // the window system's calls nested without end. The next
                // tick waits for this one to return.
                static thread_local bool ticking = false;
                int next = retryMs;
                if (!ticking) {
                    ticking = true;
                    try {
                        next = s->tick();
                    } catch (...) {
                    }
                    ticking = false;
                }
                std::lock_guard guard(s->mutex);
                s->nextMs = next;
                s->posted = false;
                s->wake.notify_all();
            });
            lock.lock();
            if (!ok) {
                // Impress takes no more calls: nothing to do until woken.
                state->posted = false;
                state->nextMs = -1;
                continue;
            }
            // The tick tells when the next one is wanted.
            state->wake.wait(lock, [&state] { return state->stop || !state->posted; });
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

void MainThreadTicker::wake() {
    {
        std::lock_guard guard(state_->mutex);
        state_->woken = true;
    }
    state_->wake.notify_all();
}

}  // namespace lanterra::ui::office
