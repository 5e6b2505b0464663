// The one way into the add-in. The add-in runs on the host program's main
// thread and its waits let the program handle events, so a call may arrive
// while an earlier one is still on the stack, or from another thread (a
// remote client ending the program, a listener of the program's own threads).
// The gate keeps three rules for every host:
//  - calls run on the main thread; one from another thread is posted to the
//    main loop and awaited with a limit;
//  - a disconnection asked for while a call runs is carried out once the
//    outermost call has returned, never under the add-in's own frames;
//  - a tick never runs inside another tick.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace lanterra::vistrel {

class AddInGate : public std::enable_shared_from_this<AddInGate> {
  public:
    // Hands a task to the main thread's loop; false when the loop takes no
    // more (the program is ending).
    using Poster = std::function<bool(std::function<void()>)>;

    // The thread that makes the gate is its main thread.
    explicit AddInGate(Poster post);
    AddInGate(const AddInGate&) = delete;
    AddInGate& operator=(const AddInGate&) = delete;

    bool onMainThread() const;
    // Calls of the add-in on the stack of the main thread.
    int depth() const { return depth_; }
    // Actions waiting for the outermost call to return.
    bool deferring() const { return !deferred_.empty(); }

    // Main thread: runs call as an entry into the add-in.
    void enter(const std::function<void()>& call);
    // Main thread: a tick, unless a tick is running already (then false).
    bool tick(const std::function<void()>& call);
    // Main thread: runs action now when no call is on the stack, else once
    // the outermost call returns. Actions run in the order asked.
    void whenOutermost(std::function<void()> action);

    enum class Outcome {
        Done,       // the call ran
        TimedOut,   // posted; it still runs when the main loop gets to it
        NotPosted,  // the main loop takes no more tasks: it never runs
        Deferred    // asked on the main thread under a call of the add-in: it
                    // runs once that call returns, which the caller's own
                    // frames cannot wait for
    };
    // Any thread: on the main thread the call is entered at once (or, when it
    // is to run as whenOutermost under a call, deferred); from another thread
    // it is posted, entered on the main thread, and awaited for up to limit.
    // Done means the call has run, never that it is still to run.
    Outcome callFromAnyThread(std::function<void()> call, std::chrono::milliseconds limit,
                              bool deferToOutermost = false);

  private:
    void leave();

    Poster post_;
    std::atomic<std::thread::id> mainThread_;
    int depth_ = 0;
    bool ticking_ = false;
    std::vector<std::function<void()>> deferred_;
};

}  // namespace lanterra::vistrel
