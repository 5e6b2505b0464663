// Running a helper program (soffice) without a shell, in a process group of
// its own, with a time limit after which the whole group is killed, so that
// nothing it started is left running.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace lanterra::office {

struct ChildOutcome {
    // Interrupted: a stop was asked for (StopSignal.h); the program was ended.
    enum Kind { Exited, Signalled, TimedOut, SpawnFailed, Interrupted } kind = SpawnFailed;
    int code = 0;       // exit status, signal number or errno
    std::string error;  // text for messages
};

// argv[0] is looked up on PATH when it holds no "/". Standard input, output
// and error go to /dev/null. A stop asked for by a signal, before or during
// the run, ends the program's whole group at once.
ChildOutcome runWithTimeLimit(const std::vector<std::string>& argv,
                              std::chrono::milliseconds limit);

}  // namespace lanterra::office
