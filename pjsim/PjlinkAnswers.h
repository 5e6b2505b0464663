// The simulated projector's PJLink answers: one command line in, one reply
// line out, read from and written to the same ProjectorState the projector
// protocol uses, so both faces agree about power, input, mutes, errors, lamp
// and name. No I/O here; PjlinkFace carries the lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pjsim/Projector.h"

namespace lanterra::pjsim {

// The PJLink input code ("11", "31", "6A") of each terminal, in the order of
// state.terminals: the kind from the terminal's name (COMPUTER/RGB 1, VIDEO
// 2, HDMI/DVI 3, VIEWER/USB 4, LAN/NETWORK 5, anything else 6 internal), the
// number counting the terminals of that kind.
std::vector<std::string> pjlinkInputCodes(const ProjectorState& state);

// The six ERST digits: each of the first six error status bytes, 0 none, 1
// warning, 2 or more error.
std::string pjlinkErrorDigits(const ProjectorState& state);

// POWR's state: 0 standby, 1 on, 2 cooling, 3 warming up.
char pjlinkPowerDigit(const ProjectorState& state);

class PjlinkAnswers {
  public:
    explicit PjlinkAnswers(int projectorClass, bool busyWhileLampChanges = false)
        : class_(projectorClass), busyWhileLampChanges_(busyWhileLampChanges) {}
    int projectorClass() const { return class_; }

    // The reply to one command line (without its CR, digest already taken
    // off), without the CR. Power goes through the projector's own warm-up
    // and cool-down.
    std::string answer(std::string_view line, Projector& projector);

    bool frozen() const { return frozen_; }
    int speakerVolume() const { return speakerVolume_; }
    int microphoneVolume() const { return microphoneVolume_; }

  private:
    std::string query(char classDigit, std::string_view command, std::string_view parameter,
                      const ProjectorState& state);
    std::string set(std::string_view command, std::string_view parameter, Projector& projector);

    int class_;
    // Answers "not now" (ERR3) to the status questions (power, input, mutes,
    // errors, lamp) while the lamp warms up or cools down, as some projectors
    // do.
    bool busyWhileLampChanges_;
    bool frozen_ = false;
    int speakerVolume_ = 8, microphoneVolume_ = 8;
};

}  // namespace lanterra::pjsim
