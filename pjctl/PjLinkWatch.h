// pjctl watch on a PJLink projector: its state asked at the interval and, on
// a class 2 projector, at once when it pushes a status notice.
#pragma once

#include <string>
#include <vector>

#include "pjctl/PjLinkCommands.h"
#include "pjctl/ToolArgs.h"

namespace lanterra::pjctl::tool {

// The UDP port notices are taken on: $LANTERRA_PJLINK_NOTICE_PORT, else
// PJLink's own.
int pjlinkNoticePort();

// Watches the projector until stopRequested(); returns the exit status (0).
// A notice the parent's NoticeRelay passes on triggers a question at once.
int watchPjLink(const PjLinkAddress& address, const Request& request);

// The one listener for every watched PJLink projector's notices, in the
// parent: the kernel hands a datagram to one socket of a port, so a listener
// per watch would each get only some. Each notice is passed to the watches
// of the address that sent it.
class NoticeRelay {
  public:
    // hosts: the PJLink host of each watch, "" for a target of another kind.
    explicit NoticeRelay(std::vector<std::string> hosts) : hosts_(std::move(hosts)) {}
    ~NoticeRelay();
    NoticeRelay(const NoticeRelay&) = delete;
    NoticeRelay& operator=(const NoticeRelay&) = delete;

    // Starts listening; the descriptor to wait on, -1 when there is no PJLink
    // target or the port cannot be had (the watches then ask at their
    // interval alone).
    int open();
    // The watches a notice that arrived is for.
    std::vector<size_t> ready();

  private:
    std::vector<std::string> hosts_;
    std::vector<std::string> addresses_;  // dotted, by watch
    int listener_ = -1;
};

}  // namespace lanterra::pjctl::tool
