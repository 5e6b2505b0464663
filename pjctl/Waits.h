// How the library waits: the caller's window messages run between short
// sleeps, so its windows and the dialogs stay live, and a wait never keeps a
// core busy.
#pragma once

namespace lanterra::pjctl {

// Longest stretch the library sleeps without letting messages run.
constexpr int kPumpSliceMs = 10;

// Runs the caller's pending window messages and due timers.
void pumpMessages();
// Sleeps ms milliseconds in slices, pumping messages between them.
void pauseWithMessages(int ms);
// Sleeps without pumping.
void sleepMs(int ms);

}  // namespace lanterra::pjctl
