// pjctl watch: one projector's state asked at an interval, a JSON line on
// standard output whenever it changes or the projector stops or starts
// answering. Runs in a child process of its own until told to stop. The loop
// is the same for every protocol; each protocol's part is a WatchedLink
// (QuorvexWatch.h, PjLinkWatch.h), chosen by the caller.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "pjctl/Report.h"

namespace lanterra::pjctl::tool {

// One projector as a watch sees it, whatever its protocol.
class WatchedLink {
  public:
    virtual ~WatchedLink() = default;
    virtual bool isOpen() const = 0;
    virtual bool open(Failure& failure) = 0;
    // The state a change is measured on; nothing (failure set) when the
    // projector did not answer.
    virtual std::optional<nlohmann::ordered_json> read(Failure& failure) = 0;
    virtual void close() = 0;
    // Waits until the next question is due or a stop is asked for; true when
    // the projector told of a change before that.
    virtual bool waitForNews() = 0;
};

// Prints a line whenever the link's state changes or it stops or starts
// answering, until stopRequested(); returns the exit status (0).
int watchLink(WatchedLink& link);

// The text line of one watch event (without time and target).
std::string watchEventText(const nlohmann::ordered_json& event);

// An event out as one JSON line.
void emitWatchEvent(const nlohmann::ordered_json& event);

}  // namespace lanterra::pjctl::tool
