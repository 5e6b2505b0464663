// What the projector commands say alike on both protocols: the same words,
// JSON values and failures, so that a script reads one answer for one thing
// whichever protocol the projector speaks.
#pragma once

#include <string>

#include "pjctl/Report.h"
#include "pjctl/ToolArgs.h"

namespace lanterra::pjctl::tool {

// power --wait without --timeout: a lamp takes minutes at most.
constexpr int kPowerWaitLimitMs = 10 * 60 * 1000;

const char* onOff(bool on);

// power --wait: the lamp did not reach its state within limitMs.
Failure powerWaitTimedOut(bool on, int limitMs);

// The power command's result once the projector took it (and, with --wait,
// reached its state).
void reportPower(const Request& request, Report& report);

// One mute switched on or off ("picture", "sound", "osd").
void reportMute(const char* name, bool on, Report& report);

// The message for an input the projector refuses to switch to.
std::string noSuchInputMessage(const std::string& input);

}  // namespace lanterra::pjctl::tool
