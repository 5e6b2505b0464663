/*
 * Turns one PJLink command line into the reply the simulated projector sends, reading and changing
 * the shared ProjectorState through the Projector. answer advances the projector's clock and
 * checks the frame and the class digit. It then gives a '?' parameter to query and anything else
 * to set. Both return only the text after '=', which answer prefixes with the echoed
 * "%<class><command>=" header. The free functions derive input codes, error digits and the power
 * digit from the state, and PjlinkFace.cpp uses them to detect changes.
 */
#include "pjsim/PjlinkAnswers.h"

#include <algorithm>
#include <array>

namespace lanterra::pjsim {

namespace {

// Commands are four characters, read from offset 2 after "%" and the class digit.
constexpr size_t kCommandSize = 4;
constexpr int kMaxVolume = 16;
constexpr std::string_view kOk = "OK";
constexpr std::string_view kUndefined = "ERR1";
constexpr std::string_view kOutOfParameter = "ERR2";
constexpr std::string_view kUnavailable = "ERR3";
constexpr size_t kErrorParts = 6;
// lampUsage counts seconds and LAMP answers in hours: 7250 seconds gives "2".
constexpr uint32_t kSecondsPerHour = 3600;

// The first match in this order wins and matching is case-sensitive: "HDMI VIDEO" is kind '2',
// "hdmi" is kind '6'.
char inputKind(const std::string& name) {
    auto has = [&](const char* word) { return name.find(word) != std::string::npos; };
    if (has("COMPUTER") || has("RGB")) return '1';
    if (has("VIDEO")) return '2';
    if (has("HDMI") || has("DVI")) return '3';
    if (has("VIEWER") || has("USB")) return '4';
    if (has("LAN") || has("NETWORK")) return '5';
    return '6';
}

// 1 to 9 give '1' to '9', 10 gives 'A' and 35 gives 'Z'.
char inputNumber(int count) {
    return count <= 9 ? char('0' + count) : char('A' + count - 10);
}

// Kind 6 fails on the first test; lettered numbers fail because 'A' is above '9'.
bool isClass1Code(const std::string& code) {
    return code[0] <= '5' && code[1] >= '1' && code[1] <= '9';
}

}  // namespace

// counts is indexed by the kind digit, 1 to 6, so index 0 stays unused. A terminal past the name
// list gets kind 6. After 35 terminals of one kind the code is "", which keeps codes aligned with
// terminals by index. Names COMPUTER, HDMI 1, HDMI 2 give "11", "31", "32".
std::vector<std::string> pjlinkInputCodes(const ProjectorState& state) {
    std::vector<std::string> codes;
    std::array<int, 7> counts{};
    for (size_t i = 0; i < state.terminals.size(); ++i) {
        std::string name = i < state.terminalNames.size() ? state.terminalNames[i] : "";
        char kind = inputKind(name);
        int number = ++counts[size_t(kind - '0')];
        codes.push_back(number <= 35 ? std::string{kind, inputNumber(number)} : "");
    }
    return codes;
}

std::string pjlinkErrorDigits(const ProjectorState& state) {
    std::string digits;
    for (size_t i = 0; i < kErrorParts; ++i)
        digits += char('0' + std::min<int>(state.errorStatus[i], 2));
    return digits;
}

// Warming only counts while power is on and cooling only while it is off.
char pjlinkPowerDigit(const ProjectorState& state) {
    if (state.power) return state.lampWarming ? '3' : '1';
    return state.lampCooling ? '2' : '0';
}

std::string PjlinkAnswers::answer(std::string_view line, Projector& projector) {
    projector.advanceClock();
    const ProjectorState& state = projector.state();
    // "%<class><command> <parameter>"
    if (line.size() < 2 + kCommandSize + 1 || line[0] != '%') {
        // The size check keeps substr's start inside the line.
        std::string_view command = line.size() > 2 ? line.substr(2, kCommandSize) : "";
        return "%1" + std::string(command) + "=" + std::string(kUndefined);
    }
    char classDigit = line[1];
    std::string_view command = line.substr(2, kCommandSize);
    std::string head = std::string("%") + classDigit + std::string(command) + "=";
    // A class digit above the projector's own class is refused, so "%2POWR ?" to a class 1
    // projector gives ERR1.
    if (line[2 + kCommandSize] != ' ' || classDigit < '1' || classDigit > char('0' + class_))
        return head + std::string(kUndefined);
    std::string_view parameter = line.substr(2 + kCommandSize + 1);
    if (!parameter.empty() && parameter[0] == '?') {
        // Only these five questions are refused while the lamp changes; NAME or INF1 are still
        // answered.
        const bool statusQuestion = command == "POWR" || command == "INPT" || command == "AVMT" ||
                                    command == "ERST" || command == "LAMP";
        if (busyWhileLampChanges_ && statusQuestion && (state.lampWarming || state.lampCooling))
            return head + std::string(kUnavailable);
        // The '?' is dropped; INNM keeps the input code that follows it.
        return head + query(classDigit, command, parameter.substr(1), state);
    }
    // Any parameter not starting with '?' is a set, including an empty one.
    return head + set(command, parameter, projector);
}

std::string PjlinkAnswers::query(char classDigit, std::string_view command,
                                 std::string_view parameter, const ProjectorState& state) {
    // This is the request's class digit; answer has already limited it to class_.
    const bool class2 = classDigit == '2';
    auto codes = pjlinkInputCodes(state);
    if (command == "POWR") return std::string(1, pjlinkPowerDigit(state));
    if (command == "INPT") {
        auto at = std::find(state.terminals.begin(), state.terminals.end(), state.input);
        // A current input that is not among the terminals gives ERR3.
        if (at == state.terminals.end()) return std::string(kUnavailable);
        std::string code = codes[size_t(at - state.terminals.begin())];
        // Under class 1, a kind 6 or lettered code cannot be reported, so ERR3.
        return class2 || isClass1Code(code) ? code : std::string(kUnavailable);
    }
    if (command == "INST") {
        std::string list;
        for (const auto& code : codes) {
            if (code.empty() || (!class2 && !isClass1Code(code))) continue;
            // Codes are space-separated, with no leading space.
            list += (list.empty() ? "" : " ") + code;
        }
        return list;
    }
    if (command == "AVMT") {
        // First digit 1 picture, 2 sound, 3 both; second digit 1 muted, 0 not.
        if (state.pictureMute && state.soundMute) return "31";
        if (state.pictureMute) return "11";
        if (state.soundMute) return "21";
        return "30";
    }
    if (command == "ERST") return pjlinkErrorDigits(state);
    if (command == "LAMP")
        return std::to_string(state.lampUsage / kSecondsPerHour) + (state.power ? " 1" : " 0");
    if (command == "NAME") return state.name;
    if (command == "INF1") return "Lanterra";
    if (command == "INF2") return "pjsim";
    if (command == "INFO") return "simulated projector";
    if (command == "CLSS") return std::to_string(class_);
    // Everything below needs a class 2 request; a class 1 SNUM query gets ERR1.
    if (!class2) return std::string(kUndefined);
    if (command == "SNUM") return "PJSIM-0001";
    if (command == "SVER") return "3.0";
    if (command == "INNM") {
        auto at = std::find(codes.begin(), codes.end(), std::string(parameter));
        size_t index = size_t(at - codes.begin());
        // The code must exist and its terminal must have a name.
        if (at == codes.end() || index >= state.terminalNames.size())
            return std::string(kOutOfParameter);
        return state.terminalNames[index];
    }
    if (command == "IRES") {
        if (!state.power) return "-";
        // The first word of sourceText, or all of it without a space.
        return state.sourceText.substr(0, state.sourceText.find(' '));
    }
    if (command == "RRES")
        return std::to_string(state.screenWidth) + "x" + std::to_string(state.screenHeight);
    if (command == "FILT") return std::to_string(state.filterUsage);
    if (command == "RLMP") return "LMP-SIM1";
    if (command == "RFIL") return "FLT-SIM1";
    if (command == "FREZ") return frozen_ ? "1" : "0";
    return std::string(kUndefined);
}

// No class digit reaches here, so FREZ, SVOL and MVOL depend on class_ alone and "%1FREZ 1" is
// accepted by a class 2 projector.
std::string PjlinkAnswers::set(std::string_view command, std::string_view parameter,
                               Projector& projector) {
    ProjectorState& state = projector.state();
    if (command == "POWR") {
        // The parameter is checked before the lamp, so a bad one gives ERR2 even while warming.
        if (parameter != "0" && parameter != "1") return std::string(kOutOfParameter);
        // A lamp that is warming up or cooling down takes no power command.
        if (state.lampCooling || state.lampWarming) return std::string(kUnavailable);
        if (parameter == "1") {
            projector.powerOn();
        } else {
            projector.powerOff();
            // Without a cool-down time the other face cools until a test
            // ends it; PJLink's callers get standby at once then.
            if (state.coolDownMs <= 0) state.lampCooling = false;
            // Powering off also ends a freeze.
            frozen_ = false;
        }
        return std::string(kOk);
    }
    if (command == "INPT") {
        auto codes = pjlinkInputCodes(state);
        auto at = std::find(codes.begin(), codes.end(), std::string(parameter));
        // An unknown code gives ERR2 even when power is off; a known one then gives ERR3.
        if (at == codes.end()) return std::string(kOutOfParameter);
        if (!state.power) return std::string(kUnavailable);
        // codes is aligned with terminals by index.
        state.input = state.terminals[size_t(at - codes.begin())];
        return std::string(kOk);
    }
    if (command == "AVMT") {
        // The parameter is a target digit 1 to 3 and an on/off digit, as in "31".
        if (parameter.size() != 2 || parameter[0] < '1' || parameter[0] > '3' ||
            (parameter[1] != '0' && parameter[1] != '1'))
            return std::string(kOutOfParameter);
        if (!state.power) return std::string(kUnavailable);
        bool on = parameter[1] == '1';
        // '1' and '3' change the picture, '2' and '3' the sound: "31" mutes both, "20" unmutes
        // only the sound.
        if (parameter[0] != '2') state.pictureMute = on;
        if (parameter[0] != '1') state.soundMute = on;
        return std::string(kOk);
    }
    if (class_ >= 2 && command == "FREZ") {
        if (parameter != "0" && parameter != "1") return std::string(kOutOfParameter);
        if (!state.power) return std::string(kUnavailable);
        frozen_ = parameter == "1";
        return std::string(kOk);
    }
    if (class_ >= 2 && (command == "SVOL" || command == "MVOL")) {
        if (parameter != "0" && parameter != "1") return std::string(kOutOfParameter);
        int& volume = command == "SVOL" ? speakerVolume_ : microphoneVolume_;
        // Steps of one, held in 0 to 16 from the starting 8; volume changes even while power is
        // off.
        volume = std::clamp(volume + (parameter == "1" ? 1 : -1), 0, kMaxVolume);
        return std::string(kOk);
    }
    return std::string(kUndefined);
}

}  // namespace lanterra::pjsim
