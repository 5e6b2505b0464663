/*
 * Search threads hand messages to their owner through Mailbox, a mutex-guarded queue. Producers
 * push Found and Finished messages, and the owner drains them with wait(), which blocks, or
 * take(), which does not. wake() releases a blocked wait() even when nothing has arrived.
 * SearchRunner::start runs one plan on a fresh thread, posting each found entry and then one
 * Finished message, each tagged with the runner's origin and the generation that start() returned.
 */
#include "seekwire/SearchRunner.h"

namespace lanterra::pjsearch {

void Mailbox::push(SearchMessage message) {
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
    }
    // The notify comes after the lock is released, so a woken waiter does not block at once on the
    // mutex.
    ready_.notify_all();
}

std::vector<SearchMessage> Mailbox::wait() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return woken_ || !messages_.empty(); });
    // Clearing the flag means one wake() releases one wait(); the next wait() blocks again until a
    // push or another wake().
    woken_ = false;
    std::vector<SearchMessage> out(std::make_move_iterator(messages_.begin()),
                                   std::make_move_iterator(messages_.end()));
    messages_.clear();
    return out;
}

std::vector<SearchMessage> Mailbox::take() {
    std::lock_guard lock(mutex_);
    std::vector<SearchMessage> out(std::make_move_iterator(messages_.begin()),
                                   std::make_move_iterator(messages_.end()));
    messages_.clear();
    return out;
}

void Mailbox::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    ready_.notify_all();
}

uint64_t SearchRunner::start(SearchPlan plan) {
    // The old thread is joined before thread_ is assigned again, because assigning to a joinable
    // std::thread calls std::terminate.
    stop();
    // stop() left the Search stopped, and without reset() the new run would return at once.
    search_.reset();
    uint64_t generation = ++generation_;
    thread_ = std::thread([this, plan = std::move(plan), generation] {
        SearchOutcome outcome = search_.run(plan, [&](const ProjectorEntry& entry) {
            mailbox_.push({SearchMessage::Kind::Found, origin_, generation, entry, {}});
        });
        // Finished is pushed after run() returns, so in the queue it comes after every Found of
        // the same generation.
        mailbox_.push({SearchMessage::Kind::Finished, origin_, generation, {}, std::move(outcome)});
    });
    return generation;
}

void SearchRunner::stop() {
    if (!thread_.joinable()) return;
    search_.stop();
    thread_.join();
}

}  // namespace lanterra::pjsearch
