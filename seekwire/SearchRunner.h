// Runs searches on a thread of their own, so that neither the window nor a
// caller waiting for its callback is held up, and hands what they find to
// the owner through a mailbox the owner drains on its own thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "seekwire/Search.h"

namespace lanterra::pjsearch {

struct SearchMessage {
    enum class Kind { Found, Finished };
    enum class Origin { Search, Address };
    Kind kind = Kind::Found;
    Origin origin = Origin::Search;
    uint64_t generation = 0;  // which start() it belongs to
    ProjectorEntry entry;
    SearchOutcome outcome;
};

class Mailbox {
  public:
    void push(SearchMessage message);
    // Waits until a message is there or wake() was called; returns every
    // message there is (possibly none).
    std::vector<SearchMessage> wait();
    std::vector<SearchMessage> take();  // without waiting
    void wake();

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<SearchMessage> messages_;
    bool woken_ = false;
};

class SearchRunner {
  public:
    SearchRunner(Mailbox& mailbox, SearchMessage::Origin origin)
        : mailbox_(mailbox), origin_(origin) {}
    ~SearchRunner() { stop(); }
    SearchRunner(const SearchRunner&) = delete;
    SearchRunner& operator=(const SearchRunner&) = delete;

    // Stops a search still running (its messages still carry its own
    // generation) and starts plan; returns the new generation.
    uint64_t start(SearchPlan plan);
    // Stops the search and waits for its thread.
    void stop();
    uint64_t generation() const { return generation_; }

  private:
    Mailbox& mailbox_;
    SearchMessage::Origin origin_;
    Search search_;
    std::thread thread_;
    uint64_t generation_ = 0;
};

}  // namespace lanterra::pjsearch
