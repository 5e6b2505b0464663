// Jobs run on a few worker threads while their results are taken back one by
// one in the order the jobs were handed in, so that whatever the caller does
// with them (messages, files) happens in the same order as without workers.
//
// At most `window` jobs are in hand at a time (queued, running or finished
// and not yet taken), which keeps the memory of a long run flat. With no
// workers a job runs on the caller's thread when its result is taken: the
// same results, one thread.
//
// A job that throws hands its exception to the caller that takes its result.
// Destroying the object drops the jobs not yet started and waits for the
// running ones, so no worker outlives it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace lanterra::pictavo {

template <class Result>
class OrderedWork {
  public:
    using Job = std::function<Result()>;

    OrderedWork(unsigned workers, size_t window) : window_(window == 0 ? 1 : window) {
        workers_.reserve(workers);
        for (unsigned i = 0; i < workers; ++i)
            workers_.emplace_back([this](std::stop_token stop) { work(stop); });
    }
    ~OrderedWork() {
        {
            std::lock_guard lock(mutex_);
            waiting_.clear();
        }
        for (auto& worker : workers_) worker.request_stop();
        jobReady_.notify_all();
        workers_.clear();  // joins
    }
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    // True when another job may be handed in without passing the window.
    bool hasRoom() const {
        std::lock_guard lock(mutex_);
        return inHand_.size() < window_;
    }
    bool empty() const {
        std::lock_guard lock(mutex_);
        return inHand_.empty();
    }

    // Hands in a job; the caller keeps to the window (hasRoom).
    void submit(Job job) {
        auto slot = std::make_shared<Slot>();
        slot->job = std::move(job);
        {
            std::lock_guard lock(mutex_);
            inHand_.push_back(slot);
            if (!workers_.empty()) waiting_.push_back(slot);
        }
        jobReady_.notify_one();
    }

    // The result of the oldest job in hand, waiting for it when it is not done.
    // There must be one (empty() false).
    Result next() {
        std::shared_ptr<Slot> slot;
        {
            std::lock_guard lock(mutex_);
            slot = std::move(inHand_.front());
            inHand_.pop_front();
        }
        if (workers_.empty()) return slot->job();
        std::unique_lock lock(mutex_);
        resultReady_.wait(lock, [&] { return slot->done; });
        if (slot->error) std::rethrow_exception(slot->error);
        return std::move(*slot->result);
    }

  private:
    struct Slot {
        Job job;
        std::optional<Result> result;
        std::exception_ptr error;
        bool done = false;
    };

    void work(std::stop_token stop) {
        for (;;) {
            std::shared_ptr<Slot> slot;
            {
                std::unique_lock lock(mutex_);
                if (!jobReady_.wait(lock, stop, [&] { return !waiting_.empty(); })) return;
                slot = std::move(waiting_.front());
                waiting_.pop_front();
            }
            std::optional<Result> result;
            std::exception_ptr error;
            try {
                result.emplace(slot->job());
            } catch (...) {
                error = std::current_exception();
            }
            slot->job = nullptr;  // what the job held goes now, not when taken
            {
                std::lock_guard lock(mutex_);
                slot->result = std::move(result);
                slot->error = error;
                slot->done = true;
            }
            resultReady_.notify_all();
        }
    }

    const size_t window_;
    mutable std::mutex mutex_;
    std::condition_variable_any jobReady_;
    std::condition_variable resultReady_;
    std::deque<std::shared_ptr<Slot>> inHand_;   // handed in, result not yet taken
    std::deque<std::shared_ptr<Slot>> waiting_;  // not yet started by a worker
    std::vector<std::jthread> workers_;          // last: they stop before the rest goes
};

}  // namespace lanterra::pictavo
