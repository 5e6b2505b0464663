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
// The same, ending early once the connection's background connect has gone
// through: the poll of the open status that follows finds the link up
// without waiting out the rest of the pause.
void pauseWhileConnecting(int number, int ms);
// Sleeps without pumping.
void sleepMs(int ms);

}  // namespace lanterra::pjctl
