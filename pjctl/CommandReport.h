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

// The message for an input the projector refuses to switch to, naming the
// inputs it has ("1 COMPUTER1, 5 HDMI"; "" when it did not tell them) and
// why the word may not fit (a hint, or "").
std::string noSuchInputMessage(const std::string& input, const std::string& inputsItHas = "",
                               const std::string& hint = "");

// The input kinds of PJLink's codes, by the word a user gives for them
// ("hdmi" 3, "rgb" 1, "video" 2, "storage" 4, "network" 5); 0 for another word.
char pjlinkInputKind(const std::string& word);

}  // namespace lanterra::pjctl::tool
