// SIGINT and SIGTERM as a request to stop the run. The handler only notes the
// signal (all it may safely do); the run stops at its next point where it can
// leave things in order: the presentation program's process group ended and
// waited for, temporary files removed, nothing half-written.
#pragma once

namespace lanterra::office {

// While it lives, SIGINT and SIGTERM are noted instead of ending the process;
// the previous handlers come back with its end. One at a time per process.
class StopOnSignals {
  public:
    StopOnSignals();
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;
};

// 0, or the signal that asked the run to stop.
int stopSignal();
// Readable once a stop has been asked for (for poll); -1 outside StopOnSignals.
int stopDescriptor();
// Forgets a stop that was asked for (a new run in the same process).
void clearStopSignal();

}  // namespace lanterra::office
