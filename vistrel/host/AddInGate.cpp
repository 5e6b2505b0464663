/*
 * Serialises entries into the add-in on the main thread. enter and leave count the nesting depth,
 * and actions asked for under a call are queued and run in order once the depth falls back to
 * zero. tick refuses to nest within itself. A call from another thread is wrapped in a task that
 * the Poster hands to the main loop, and the caller waits on a shared Rendezvous for up to the
 * limit. The gate must be owned by a shared_ptr, since posted tasks reach it through
 * weak_from_this.
 */
#include "vistrel/host/AddInGate.h"

#include <condition_variable>
#include <mutex>

namespace lanterra::vistrel {

namespace {

// What a waiting thread and the posted call share: the call may run after
// the wait gave up, so neither owns it alone.
struct Rendezvous {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;

    void finish() {
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        done.notify_all();
    }
};

}  // namespace

AddInGate::AddInGate(Poster post)
    : post_(std::move(post)), mainThread_(std::this_thread::get_id()) {}

bool AddInGate::onMainThread() const {
    return std::this_thread::get_id() == mainThread_.load();
}

void AddInGate::enter(const std::function<void()>& call) {
    // The depth rises before the call and falls in leave, on a throw as well as a return, so an
    // exception cannot leave the gate counted as busy.
    ++depth_;
    try {
        call();
    } catch (...) {
        leave();
        throw;
    }
    leave();
}

void AddInGate::leave() {
    // Only the return of the outermost entry drains the queue; nested returns just decrement.
    if (--depth_ > 0) return;
    // A deferred action is itself an entry: what it asks for in turn waits
    // for it to return.
    while (!deferred_.empty() && depth_ == 0) {
        auto action = std::move(deferred_.front());
        deferred_.erase(deferred_.begin());
        enter(action);
    }
}

bool AddInGate::tick(const std::function<void()>& call) {
    if (ticking_) return false;
    ticking_ = true;
    try {
        enter(call);
    } catch (...) {
        // Cleared on a throw too, otherwise every later tick would be refused.
        ticking_ = false;
        throw;
    }
    ticking_ = false;
    return true;
}

void AddInGate::whenOutermost(std::function<void()> action) {
    // With nothing on the stack there is no outer call to wait for, so the action runs now.
    if (depth_ == 0) {
        enter(action);
        return;
    }
    deferred_.push_back(std::move(action));
}

AddInGate::Outcome AddInGate::callFromAnyThread(std::function<void()> call,
                                                std::chrono::milliseconds limit,
                                                bool deferToOutermost) {
    if (onMainThread()) {
        // Queueing here instead of waiting keeps the main thread from blocking on work that can
        // only run after its own frames return.
        if (deferToOutermost && depth_ > 0) {
            whenOutermost(std::move(call));
            return Outcome::Deferred;
        }
        enter(call);
        return Outcome::Done;
    }
    auto meeting = std::make_shared<Rendezvous>();
    std::weak_ptr<AddInGate> weak = weak_from_this();
    auto task = [weak, meeting, call = std::move(call), deferToOutermost] {
        auto gate = weak.lock();
        if (!gate) {
            meeting->finish();
            return;
        }
        auto finishing = [meeting, call] {
            // The waiter is released whether call returns or throws; the exception still
            // propagates to the main loop.
            try {
                call();
            } catch (...) {
                meeting->finish();
                throw;
            }
            meeting->finish();
        };
        if (deferToOutermost)
            gate->whenOutermost(std::move(finishing));
        else
            gate->enter(finishing);
    };
    // With no poster, or a loop that refuses the task, the call never runs, and the caller is told
    // so without waiting.
    if (!post_ || !post_(std::move(task))) return Outcome::NotPosted;
    std::unique_lock lock(meeting->mutex);
    // The predicate covers a finish that happens before the wait starts and spurious wake-ups; on
    // timeout the task stays queued and may still run.
    return meeting->done.wait_for(lock, limit, [&] { return meeting->finished; })
               ? Outcome::Done
               : Outcome::TimedOut;
}

}  // namespace lanterra::vistrel
