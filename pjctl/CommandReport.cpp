/*
 * Gives the projector commands shared wording: power and mute results become a JSON value plus a
 * text line on the Report, and it builds the no-such-input message, maps PJLink input words to
 * their kind digit and builds the power-wait timeout Failure.
 */
#include "pjctl/CommandReport.h"

#include "pjctl/ExitCodes.h"
#include "platform/fs/NoCase.h"

namespace lanterra::pjctl::tool {

const char* onOff(bool on) {
    return on ? "on" : "off";
}

// Whole seconds by integer division: a limitMs of 600000 reads "600 s", and 1500 reads "1 s".
Failure powerWaitTimedOut(bool on, int limitMs) {
    return Failure{kExitTimeout, std::nullopt,
                   std::string("the projector did not finish ") +
                       (on ? "warming up" : "cooling down") + " within " +
                       std::to_string(limitMs / 1000) + " s"};
}

void reportPower(const Request& request, Report& report) {
    const bool on = request.on;
    // With --wait the JSON names the state reached, "on" or "standby"; without it, "on" or "off".
    report.values()["power"] = request.wait ? (on ? "on" : "standby") : onOff(on);
    report.line(std::string("power: ") +
                (on ? (request.wait ? "on, warm-up done" : "switched on")
                    : (request.wait ? "standby, cool-down done" : "switched to standby")));
}

void reportMute(const char* name, bool on, Report& report) {
    report.values()["mute"][name] = on;
    report.line(std::string(name) + " mute: " + onOff(on));
}

std::string noSuchInputMessage(const std::string& input, const std::string& inputsItHas,
                               const std::string& hint) {
    std::string text = "The projector has no input " + input;
    text += inputsItHas.empty() ? " (pjctl info lists its inputs)" : "; it has " + inputsItHas;
    return text + (hint.empty() ? "" : " (" + hint + ")") + ".";
}

// Matching ignores case; the result is the character '1'...'5', not a number, and 0 for an unknown
// word.
char pjlinkInputKind(const std::string& word) {
    static constexpr struct {
        const char* word;
        char kind;
    } kKinds[] = {{"rgb", '1'}, {"video", '2'}, {"hdmi", '3'}, {"storage", '4'}, {"network", '5'}};
    for (const auto& k : kKinds)
        if (fs::equalsNoCase(word, k.word)) return k.kind;
    return 0;
}

}  // namespace lanterra::pjctl::tool
