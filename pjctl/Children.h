// Several projectors at once: each one's work runs in a child process of its
// own, because the control library keeps process-wide state for one caller
// thread. A child writes its result as JSON lines to its standard output, a
// pipe the parent reads; the parent bounds them all by one time limit and
// ends them on Ctrl-C or SIGTERM.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lanterra::pjctl::tool {

struct ChildOutcome {
    std::vector<std::string> lines;  // what the child wrote, line by line
    bool finished = false;           // it ended by itself
    int exitStatus = -1;             // its exit status when it finished
};

enum class Ending { Done, TimedOut, Interrupted };

struct ChildrenResult {
    std::vector<ChildOutcome> outcomes;  // in the order of the work
    Ending ending = Ending::Done;
};

// The work of child i: runs in the child, writes JSON lines to stdout and
// returns the child's exit status. A child told to stop (SIGTERM) finds
// stopRequested() true.
using ChildWork = std::function<int(size_t index)>;
// Called in the parent for each line as it arrives (watch prints at once).
using LineSink = std::function<void(size_t index, const std::string& line)>;

// How a child takes SIGTERM (and Ctrl-C): it exits at once, or its work
// sees stopRequested() and finishes cleanly.
enum class StopBy { Exiting, Finishing };

// Something the parent waits on beside the children (watch: the projectors'
// notices), set up once the children run: open() gives a descriptor to poll
// (-1: nothing to wait on); whenever it is readable, ready() gives the
// children to tell that there is news.
struct ParentInput {
    std::function<int()> open;
    std::function<std::vector<size_t>()> ready;
};

// Runs count children at once and waits until all have ended, limitMs has
// passed or the parent is interrupted; children still running then are told
// to stop (SIGTERM) and, if they do not end within a short grace (a child may
// be waiting on a silent projector), killed.
ChildrenResult runChildren(size_t count, const ChildWork& work, std::optional<int> limitMs,
                           const LineSink& onLine, StopBy stopBy,
                           const ParentInput* input = nullptr);

// In a child: whether the parent asked it to stop.
bool stopRequested();

// In a child: waits up to ms for news from the parent (see ParentInput) or a
// stop; true when news came.
bool waitForParentNews(int ms);

}  // namespace lanterra::pjctl::tool
