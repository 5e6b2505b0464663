/*
 * Backs the process-wide Library: library() creates one instance on first use. The free functions
 * read and write its per-connection slots only for numbers 0..2047. The connection table stays
 * packed in registration order.
 */
#include "quorvex/Library.h"

#include "quorvex/Clock.h"

namespace lanterra::pjctl {

Connection* ConnectionTable::find(int number) {
    for (int i = 0; i < count_; ++i)
        if (entries_[size_t(i)].number == number) return &entries_[size_t(i)];
    return nullptr;
}

const Connection* ConnectionTable::find(int number) const {
    // Shares the search with the non-const overload; nothing is written through the pointer here.
    return const_cast<ConnectionTable*>(this)->find(number);
}

bool ConnectionTable::append(const Connection& connection) {
    if (count_ >= int(entries_.size())) return false;
    entries_[size_t(count_++)] = connection;
    return true;
}

bool ConnectionTable::remove(int number) {
    for (int i = 0; i < count_; ++i) {
        if (entries_[size_t(i)].number != number) continue;
        // Later entries shift down one place so the table stays packed and in order.
        for (int j = i + 1; j < count_; ++j) entries_[size_t(j - 1)] = entries_[size_t(j)];
        --count_;
        return true;
    }
    return false;
}

Library::Library() {
    // -2 is also what statusOf gives for a number outside 0..2047.
    status.fill(-2);
}

Library& library() {
    static Library instance;
    return instance;
}

int statusOf(int number) {
    return validNumber(number) ? library().status[size_t(number)] : -2;
}

void setStatus(int number, int code) {
    if (validNumber(number)) library().status[size_t(number)] = code;
}

void setEveryStatus(int code) {
    const ConnectionTable& table = library().connections;
    for (int i = 0; i < table.count(); ++i) setStatus(table.at(i).number, code);
}

void setActivity(int number, uint32_t tick) {
    if (validNumber(number)) library().lastActivity[size_t(number)] = tick;
}

int kindOf(int number) {
    const Connection* c = library().connections.find(number);
    return c ? c->kind : -1;
}

uint32_t tickCount() {
    return uint32_t(clock().nowMs());
}

}  // namespace lanterra::pjctl

namespace lanterra::pjctl {
void resetLibrary() {
    // Assigning a fresh Library rebuilds every member, including the -2 status fill done by its
    // constructor.
    library() = Library();
}
}  // namespace lanterra::pjctl
