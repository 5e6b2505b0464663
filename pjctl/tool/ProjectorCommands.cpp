/*
 * Carries out one pjctl command on a projector connection that is already open, given by its
 * number, through the libquorvex.so calls. runOnProjector picks the routine for the request's
 * command. Each routine calls the library and, at the first negative result, returns a Failure
 * built by libraryFailure from that call's function id and code. Otherwise it fills the Report
 * with JSON values and matching text lines. A nullopt return means the Report holds a complete
 * result; nothing here prints.
 */
#include "pjctl/tool/ProjectorCommands.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "pjctl/include/quorvex.h"
#include "pjctl/tool/ExitCodes.h"

namespace lanterra::pjctl::tool {

namespace {

using Json = nlohmann::ordered_json;

// A PJGetPcViewerInformation result that info shows as a null "viewer" instead of failing.
constexpr int kNoViewer = -20;     // the projector takes no viewer files
// A PJGetProjectorName result that info shows as an unknown name instead of failing.
constexpr int kFixedUsage = -101;  // a projector that does not tell its name
// Preset into an output before a call, so a value still equal to it afterwards shows that the
// library did not write that output.
constexpr int kNotReported = -1;   // an output the projector left unwritten
// PJSetPcViewerFile: every block in one call, shown when complete, with an
// indicator that closes when the image is done.
constexpr int kSendAllBlocks = 0, kShowWhenComplete = 1, kIndicatorForOneImage = 1;

const char* onOff(bool on) {
    return on ? "on" : "off";
}

std::optional<Failure> status(int n, Report& report) {
    // input starts at kNotReported, so an unreported terminal becomes JSON null and "unknown"; the
    // other outputs read as off or standby if left unwritten.
    int power = 0, input = kNotReported, picture = 0, sound = 0, osd = 0;
    int r = PJGetStatus(n, &power, &input, &picture, &sound, &osd);
    if (r < 0) return libraryFailure(PJ_FUNC_GET_STATUS, r);
    int running = 0, cooling = 0, unused = 0;
    r = PJGetRunningStatus(n, &running, &cooling, &unused, nullptr);
    if (r < 0) return libraryFailure(PJ_FUNC_GET_RUNNING_STATUS, r);
    // power 1 wins; otherwise a nonzero cooling flag gives "cooling", else "standby". For example,
    // power 0 with cooling 1 prints "power: cooling".
    const char* state = power == 1 ? "on" : cooling ? "cooling" : "standby";
    Json& v = report.values();
    v["power"] = state;
    v["input"] = input == kNotReported ? Json() : Json(input);
    v["mute"] = {{"picture", picture != 0}, {"sound", sound != 0}, {"osd", osd != 0}};
    report.line(std::string("power: ") + state);
    report.line("input: " +
                (input == kNotReported ? std::string("unknown") : std::to_string(input)));
    report.line(std::string("picture mute: ") + onOff(picture));
    report.line(std::string("sound mute: ") + onOff(sound));
    report.line(std::string("osd mute: ") + onOff(osd));
    return std::nullopt;
}

std::optional<Failure> power(int n, bool on, Report& report) {
    const int r = PJSetPower(n, on ? 1 : 0);
    if (r < 0) return libraryFailure(PJ_FUNC_SET_POWER, r);
    report.values()["power"] = onOff(on);
    report.line(std::string("power: ") + (on ? "switched on" : "switched to standby"));
    return std::nullopt;
}

std::optional<Failure> input(int n, int terminal, Report& report) {
    const int r = PJSetInput(n, terminal);
    if (r < 0) return libraryFailure(PJ_FUNC_SET_INPUT, r);
    report.values()["input"] = terminal;
    report.line("input: " + std::to_string(terminal));
    return std::nullopt;
}

// Switches each listed mute in order and stops at the first failure; mutes switched before it stay
// switched, and their values stay in the report.
std::optional<Failure> mute(int n, const std::vector<Mute>& mutes, bool on, Report& report) {
    for (Mute m : mutes) {
        const char* name = m == Mute::Picture ? "picture" : m == Mute::Sound ? "sound" : "osd";
        const int r = m == Mute::Picture ? PJSetPictureMute(n, on ? 1 : 0)
                      : m == Mute::Sound ? PJSetSoundMute(n, on ? 1 : 0)
                                         : PJSetOsdMute(n, on ? 1 : 0);
        if (r < 0)
            return libraryFailure(m == Mute::Picture ? PJ_FUNC_SET_PICTURE_MUTE
                                  : m == Mute::Sound ? PJ_FUNC_SET_SOUND_MUTE
                                                     : PJ_FUNC_SET_OSD_MUTE,
                                  r);
        // The nested keys build {"mute": {"picture": true, ...}}, holding only the mutes given.
        report.values()["mute"][name] = on;
        report.line(std::string(name) + " mute: " + onOff(on));
    }
    return std::nullopt;
}

std::optional<Failure> send(int n, const Request& request, Report& report) {
    // As the add-in does: a projector in standby is not sent to.
    int power = 0;
    // Only the power output is wanted; the other outputs are passed as null.
    int r = PJGetStatus(n, &power, nullptr, nullptr, nullptr, nullptr);
    if (r < 0) return libraryFailure(PJ_FUNC_GET_STATUS, r);
    // Any power value other than 1, cooling included, is refused with exit 204 and no library
    // code.
    if (power != 1)
        return Failure{kExitStandby, std::nullopt,
                       "The projector is in standby; switch it on first (pjctl power on)."};
    std::error_code ec;
    // The library gets an absolute path when one can be formed; if absolute() fails, the path as
    // typed is sent and reported instead.
    const std::string path = std::filesystem::absolute(request.image, ec).string();
    r = PJSetPcViewerFile(n, ec ? request.image.c_str() : path.c_str(), kSendAllBlocks,
                          kShowWhenComplete, request.rotation, kIndicatorForOneImage);
    if (r < 0) return libraryFailure(PJ_FUNC_SET_PC_VIEWER_FILE, r);
    report.values()["image"] = ec ? request.image : path;
    report.values()["rotation"] = request.rotation;
    report.line("sent and shown: " + (ec ? request.image : path));
    return std::nullopt;
}

std::optional<Failure> info(int n, Report& report) {
    Json& v = report.values();
    char name[PJ_PROJECTOR_NAME_SIZE] = {};
    int r = PJGetProjectorName(n, name);
    // Any other negative result fails the command; kFixedUsage still lets info go on to the lamp,
    // inputs and viewer.
    if (r < 0 && r != kFixedUsage) return libraryFailure(PJ_FUNC_GET_PROJECTOR_NAME, r);
    v["name"] = r < 0 ? Json() : Json(name);
    report.line(std::string("name: ") + (r < 0 ? "unknown" : name));

    // Only the lamp hours are reported; the other outputs are read and dropped.
    int lamp = 0, c1 = 0, c2 = 0, c3 = 0, remaining = kNotReported;
    r = PJGetHourMeter(n, &lamp, &c1, &c2, &c3, &remaining);
    if (r < 0) return libraryFailure(PJ_FUNC_GET_HOUR_METER, r);
    v["lamp_usage"] = lamp;
    report.line("lamp usage: " + std::to_string(lamp));

    unsigned char terminals[PJ_TERMINAL_LIST_SIZE] = {};
    r = PJGetInputTerminalInformation(n, terminals);
    if (r < 0) return libraryFailure(PJ_FUNC_GET_INPUT_TERMINAL_INFORMATION, r);
    Json inputs = Json::array();
    std::string listed;
    // r is the number of terminals listed, capped at the buffer's size so that a larger count
    // cannot read past it.
    for (int i = 0; i < r && i < PJ_TERMINAL_LIST_SIZE; ++i) {
        char terminalName[PJ_TERMINAL_NAME_SIZE] = {};
        // A terminal without a name is still a terminal.
        if (PJGetInputTerminalName(n, terminals[i], 0, terminalName) < 0) terminalName[0] = '\0';
        // Terminates the name even when the library filled the whole buffer.
        terminalName[PJ_TERMINAL_NAME_SIZE - 1] = '\0';
        inputs.push_back({{"number", terminals[i]}, {"name", terminalName}});
        // Builds, for example, "1 A, 3" for terminal 1 named A and an unnamed terminal 3; an empty
        // list prints "inputs: none".
        listed += (listed.empty() ? "" : ", ") + std::to_string(terminals[i]) +
                  (terminalName[0] ? std::string(" ") + terminalName : std::string());
    }
    v["inputs"] = inputs;
    report.line("inputs: " + (listed.empty() ? std::string("none") : listed));

    int a = 0, b = 0, width = 0, height = 0;
    r = PJGetPcViewerInformation(n, &a, &b, &width, &height);
    // a and b are read but not reported; only kNoViewer is tolerated, and it shows as null and
    // "none".
    if (r < 0 && r != kNoViewer) return libraryFailure(PJ_FUNC_GET_PC_VIEWER_INFORMATION, r);
    v["viewer"] = r == kNoViewer ? Json() : Json{{"width", width}, {"height", height}};
    report.line("viewer: " + (r == kNoViewer
                                  ? std::string("none")
                                  : std::to_string(width) + "x" + std::to_string(height)));
    return std::nullopt;
}

}  // namespace

// Dispatches by command; each routine gets only the request fields it uses.
std::optional<Failure> runOnProjector(int number, const Request& request, Report& report) {
    switch (request.command) {
        case Command::Status:
            return status(number, report);
        case Command::Power:
            return power(number, request.on, report);
        case Command::Input:
            return input(number, request.input, report);
        case Command::Mute:
            return mute(number, request.mutes, request.on, report);
        case Command::Send:
            return send(number, request, report);
        case Command::Info:
            return info(number, report);
        // Search and overview do not run on one projector, so they fall through to a usage failure
        // with exit 200.
        case Command::Search:
        case Command::Overview:
            break;
    }
    return Failure{kExitUsage, std::nullopt, "not a projector command"};
}

}  // namespace lanterra::pjctl::tool
