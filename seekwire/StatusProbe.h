// Asks one projector, over its control port, for its basic status (and its
// name when the caller has none): the answer to the projector protocol is
// what makes a listed projector selectable. Non-blocking; a search's poll
// loop drives any number of probes at once.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "linqwire/FrameAssembler.h"
#include "seekwire/ProjectorList.h"

namespace lanterra::pjsearch {

class StatusProbe {
  public:
    using Clock = std::chrono::steady_clock;

    // entry carries what is known already (address text, port, name, power).
    StatusProbe(ProjectorEntry entry, const sockaddr_in& to, Clock::time_point deadline);
    ~StatusProbe();
    StatusProbe(const StatusProbe&) = delete;
    StatusProbe& operator=(const StatusProbe&) = delete;

    int fd() const { return fd_; }
    short events() const;
    void handle(short revents);
    // The deadline passed: what has answered so far stands.
    void expire();

    bool done() const { return state_ == State::Done; }
    Clock::time_point deadline() const { return deadline_; }
    const ProjectorEntry& entry() const { return entry_; }

  private:
    enum class State { Connecting, Status, Name, Done };
    void send(uint8_t code0, uint8_t code1);
    void readReplies();
    void finish();

    ProjectorEntry entry_;
    Clock::time_point deadline_;
    int fd_ = -1;
    State state_ = State::Connecting;
    std::vector<uint8_t> out_;
    size_t sent_ = 0;
    transport::FrameAssembler replies_{transport::FrameAssembler::Direction::Replies};
};

// The power state of a basic status reply's data.
int powerFromStatus(const uint8_t* data, size_t length);

}  // namespace lanterra::pjsearch
