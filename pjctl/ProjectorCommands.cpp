/*
 * Runs each projector command on an already open libquorvex connection number. runOnProjector
 * picks one handler by the request's command. Each handler calls the library, turns a negative
 * result into a Failure through libraryFailure and stops there; otherwise it fills the report's
 * JSON values and its text lines. The terminal helpers are shared by input, info and the
 * no-such-input message, and reportName is shared by info and health. power can poll the lamp
 * until it settles, and send checks the power state before it transfers.
 */
#include "pjctl/ProjectorCommands.h"

#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "pjctl/Children.h"
#include "pjctl/CommandReport.h"
#include "pjctl/ExitCodes.h"
#include "pjctl/Health.h"
#include "pjctl/ImageEnd.h"
#include "pjctl/NameText.h"
#include "platform/fs/NoCase.h"
#include "quorvex/include/quorvex.h"

namespace lanterra::pjctl::tool {

namespace {

using Json = nlohmann::ordered_json;

// PJGetProjectorName returns this for a projector without a name; reportName treats it as
// "unknown" rather than as a failure.
constexpr int kFixedUsage = -101;  // a projector that does not tell its name
// Outputs are preset to this, so a value the library leaves untouched reads as unknown instead of
// as terminal 0.
constexpr int kNotReported = -1;   // an output the projector left unwritten
// PJSetPcViewerFile: every block in one call, shown when complete, without the
// transfer indicator (a command has no window to show it in, and closing one
// costs its close wait).
constexpr int kSendAllBlocks = 0, kShowWhenComplete = 1, kNoIndicator = 0;
// What the image converter takes (imaging's limits).
constexpr const char* kConverterLimit =
    "the converter takes images of up to 16384 x 16384 pixels and 256 MB of pixels";

// The lamp's state as the running status tells it.
constexpr int kLampWarming = 3, kLampOn = 4, kLampCooling = 5;
// At 250 ms per poll, a 60000 ms limit allows about 240 status queries.
constexpr auto kLampPoll = std::chrono::milliseconds(250);

// The projector's own refusal codes run downward from PJ_ERR_PROJECTOR_FIRST to
// PJ_ERR_PROJECTOR_LAST, hence <= first and >= last.
bool isProjectorRefusal(int code) {
    return code <= PJ_ERR_PROJECTOR_FIRST && code >= PJ_ERR_PROJECTOR_LAST;
}

// The power word comes from two queries. power 1 gives "on", otherwise a set cooling flag gives
// "cooling", otherwise "standby". For example power 0 with cooling 1 gives "cooling".
std::optional<Failure> status(int n, Report& report) {
    int power = 0, input = kNotReported, picture = 0, sound = 0, osd = 0;
    int r = PJGetStatus(n, &power, &input, &picture, &sound, &osd);
    if (r < 0) return libraryFailure(PJ_FUNC_GET_STATUS, r);
    int running = 0, cooling = 0, unused = 0;
    r = PJGetRunningStatus(n, &running, &cooling, &unused, nullptr);
    if (r < 0) return libraryFailure(PJ_FUNC_GET_RUNNING_STATUS, r);
    const char* state = power == 1 ? "on" : cooling ? "cooling" : "standby";
    Json& v = report.values();
    v["power"] = state;
    // A code as text, as PJLink's ("31") are, so that both read alike.
    v["input"] = input == kNotReported ? Json() : Json(std::to_string(input));
    v["mute"] = {{"picture", picture != 0}, {"sound", sound != 0}, {"osd", osd != 0}};
    report.line(std::string("power: ") + state);
    report.line("input: " +
                (input == kNotReported ? std::string("unknown") : std::to_string(input)));
    report.line(std::string("picture mute: ") + onOff(picture));
    report.line(std::string("sound mute: ") + onOff(sound));
    report.line(std::string("osd mute: ") + onOff(osd));
    return std::nullopt;
}

// Asks the lamp's state until it is on (on) or out and cooled (off).
std::optional<Failure> waitForLamp(int n, bool on, int limitMs) {
    // The deadline is fixed once, before the first query, so slow answers count against the limit
    // too.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        int lamp = 0, cooling = 0, unused = 0;
        const int r = PJGetRunningStatus(n, &lamp, &cooling, &unused, nullptr);
        if (r < 0) return libraryFailure(PJ_FUNC_GET_RUNNING_STATUS, r);
        // Waiting for on needs kLampOn exactly. Waiting for off needs a lamp that is neither on,
        // warming nor cooling, with the cooling flag clear; lamp 5 (cooling) is therefore not done
        // yet.
        const bool done =
            on ? lamp == kLampOn
               : lamp != kLampOn && lamp != kLampWarming && lamp != kLampCooling && !cooling;
        if (done) return std::nullopt;
        // The state is read before the deadline is checked, so even a limit of 0 reads it once. A
        // stop request ends the wait with the same timed-out failure.
        if (std::chrono::steady_clock::now() >= until || stopRequested())
            return powerWaitTimedOut(on, limitMs);
        std::this_thread::sleep_for(kLampPoll);
    }
}

std::optional<Failure> power(int n, const Request& request, Report& report) {
    const bool on = request.on;
    // The wait runs only when the request asks for it. Without a --timeout it is bounded by
    // kPowerWaitLimitMs.
    const int r = PJSetPower(n, on ? 1 : 0);
    if (r < 0) return libraryFailure(PJ_FUNC_SET_POWER, r);
    if (request.wait) {
        if (auto failure = waitForLamp(n, on, request.timeoutMs.value_or(kPowerWaitLimitMs)))
            return failure;
    }
    // The power result is reported only after the set and any wait have both succeeded.
    reportPower(request, report);
    return std::nullopt;
}

struct Terminal {
    int number;
    std::string name;
};

// The input terminals and their names; a terminal without a name is still
// a terminal.
std::optional<std::vector<Terminal>> terminals(int n, Failure& failure) {
    // The library's return value is the number of terminals, and the loop also stops at the list's
    // size.
    unsigned char list[PJ_TERMINAL_LIST_SIZE] = {};
    const int r = PJGetInputTerminalInformation(n, list);
    if (r < 0) {
        failure = libraryFailure(PJ_FUNC_GET_INPUT_TERMINAL_INFORMATION, r);
        return std::nullopt;
    }
    std::vector<Terminal> out;
    for (int i = 0; i < r && i < PJ_TERMINAL_LIST_SIZE; ++i) {
        char name[PJ_TERMINAL_NAME_SIZE] = {};
        // A name query that fails leaves an empty name rather than dropping the terminal.
        if (PJGetInputTerminalName(n, list[i], 0, name) < 0) name[0] = '\0';
        // The last byte is forced to a terminator in case the library filled the whole buffer.
        name[PJ_TERMINAL_NAME_SIZE - 1] = '\0';
        out.push_back({list[i], name});
    }
    return out;
}

// Terminal 1 "HDMI" and terminal 2 without a name give "1 HDMI, 2".
std::string terminalText(const std::vector<Terminal>& all) {
    std::string listed;
    for (const auto& t : all)
        listed += (listed.empty() ? "" : ", ") + std::to_string(t.number) +
                  (t.name.empty() ? "" : " " + t.name);
    return listed;
}

// A number shaped as a PJLink input code (kind 1-6, number 1-9).
bool looksLikePjLinkCode(const std::string& word) {
    // "31" matches; "10" (number 0) and "71" (kind 7) do not.
    return word.size() == 2 && word[0] >= '1' && word[0] <= '6' && word[1] >= '1' && word[1] <= '9';
}

// The listing's own failure is dropped; the terminal list is then passed on as "". A word starting
// with a digit is shown as given, any other word as named "word".
Failure noSuchInput(int n, const std::string& word, Failure failure) {
    Failure listing;
    const auto all = terminals(n, listing);
    const std::string hint = looksLikePjLinkCode(word)
                                 ? word +
                                       " is a PJLink input code; this projector numbers its "
                                       "terminals"
                                 : "";
    failure.message = noSuchInputMessage(
        std::isdigit(static_cast<unsigned char>(word[0])) ? word : "named \"" + word + "\"",
        all ? terminalText(*all) : "", hint);
    return failure;
}

// input N, or the name of a terminal as info lists it ("hdmi", any case).
std::optional<Failure> input(int n, const Request& request, Report& report) {
    // terminal 0 means the input was given by name. The name is matched against the listing
    // without case, and the listing's spelling is reported. A number is sent even when the listing
    // failed; its name then just stays empty.
    int terminal = request.input;
    std::string name;
    Failure failure;
    const auto all = terminals(n, failure);
    if (terminal == 0) {
        if (!all) return failure;
        for (const auto& t : *all)
            if (fs::equalsNoCase(t.name, request.inputWord)) {
                terminal = t.number;
                name = t.name;
                break;
            }
        if (terminal == 0)
            return noSuchInput(n, request.inputWord,
                               libraryFailure(PJ_FUNC_SET_INPUT, PJ_ERR_INPUT_REFUSED));
    } else if (all) {
        for (const auto& t : *all)
            if (t.number == terminal) name = t.name;
    }
    const int r = PJSetInput(n, terminal);
    // A refused number is answered with the list of terminals this projector has.
    if (r == PJ_ERR_INPUT_REFUSED)
        return noSuchInput(n, std::to_string(terminal), libraryFailure(PJ_FUNC_SET_INPUT, r));
    if (r < 0) return libraryFailure(PJ_FUNC_SET_INPUT, r);
    report.values()["input"] = std::to_string(terminal);
    if (!name.empty()) report.values()["input_name"] = name;
    report.line("input: " + std::to_string(terminal) + (name.empty() ? "" : " " + name));
    return std::nullopt;
}

// Mutes are set in the request's order and the loop stops at the first failure. Mutes set before
// it stay set on the projector.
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
        reportMute(name, on, report);
    }
    return std::nullopt;
}

std::optional<Failure> send(int n, const Request& request, Report& report) {
    // As the add-in does: a projector in standby is not sent to.
    int power = 0;
    // Only power is asked; the other outputs are passed as null.
    int r = PJGetStatus(n, &power, nullptr, nullptr, nullptr, nullptr);
    if (r < 0) return libraryFailure(PJ_FUNC_GET_STATUS, r);
    if (power != 1)
        return Failure{kExitStandby, std::nullopt,
                       "The projector is in standby; switch it on first (pjctl power on)."};
    std::error_code ec;
    const std::string path = std::filesystem::absolute(request.image, ec).string();
    // A folder is rejected before the library is asked to open it, with the file-open exit status.
    if (std::filesystem::is_directory(request.image, ec))
        return Failure{exitForResult(PJ_ERR_FILE_OPEN), PJ_ERR_FILE_OPEN,
                       "\"" + request.image + "\" is a folder, not an image file."};
    r = PJSetPcViewerFile(n, ec ? request.image.c_str() : path.c_str(), kSendAllBlocks,
                          kShowWhenComplete, request.rotation, kNoIndicator);
    if (r < 0) {
        Failure f = libraryFailure(PJ_FUNC_SET_PC_VIEWER_FILE, r);
        // A photo cut short fails like one too large: say which it is.
        if ((r == PJ_ERR_FILE_TOO_LARGE || r == PJ_ERR_CONVERSION) && imageLooksCut(request.image))
            f.message += " (the image file is damaged: it ends before its image does)";
        else if (r == PJ_ERR_FILE_TOO_LARGE || r == PJ_ERR_CONVERSION)
            f.message += std::string(" (") + kConverterLimit + ")";
        return f;
    }
    report.values()["image"] = ec ? request.image : path;
    report.values()["rotation"] = request.rotation;
    report.line("sent and shown: " + (ec ? request.image : path));
    return std::nullopt;
}

// The projector's name into the report ("unknown" for one that tells none).
std::optional<Failure> reportName(int n, Report& report) {
    // The buffer starts zeroed. putName is told whether the name is valid, so a projector without
    // a name is stored as unknown rather than as "".
    char name[PJ_PROJECTOR_NAME_SIZE] = {};
    const int r = PJGetProjectorName(n, name);
    if (r < 0 && r != kFixedUsage) return libraryFailure(PJ_FUNC_GET_PROJECTOR_NAME, r);
    putName(report.values(), name, r >= 0);
    report.line("name: " + (r < 0 ? std::string("unknown") : nameForText(name)));
    return std::nullopt;
}

std::optional<Failure> info(int n, Report& report) {
    Json& v = report.values();
    if (auto failure = reportName(n, report)) return failure;

    int r = 0;
    int lamp = 0, c1 = 0, c2 = 0, c3 = 0, remaining = kNotReported;
    r = PJGetHourMeter(n, &lamp, &c1, &c2, &c3, &remaining);
    if (r < 0) return libraryFailure(PJ_FUNC_GET_HOUR_METER, r);
    // Only the lamp's count is used here; the other meters and the remaining share are read but
    // not reported.
    v["lamp_usage"] = lamp;
    report.line("lamp usage: " + std::to_string(lamp));

    Failure failure;
    const auto all = terminals(n, failure);
    if (!all) return failure;
    Json inputs = Json::array();
    for (const auto& t : *all) inputs.push_back({{"number", t.number}, {"name", t.name}});
    const std::string listed = terminalText(*all);
    v["inputs"] = inputs;
    report.line("inputs: " + (listed.empty() ? std::string("none") : listed));

    int a = 0, b = 0, width = 0, height = 0;
    r = PJGetPcViewerInformation(n, &a, &b, &width, &height);
    // A projector without a viewer either says so or refuses the query.
    const bool noViewer = r == PJ_ERR_NO_VIEWER || isProjectorRefusal(r);
    if (r < 0 && !noViewer) return libraryFailure(PJ_FUNC_GET_PC_VIEWER_INFORMATION, r);
    // No viewer shows as null in the JSON and as "none" in the text.
    v["viewer"] = noViewer ? Json() : Json{{"width", width}, {"height", height}};
    report.line("viewer: " + (noViewer ? std::string("none")
                                       : std::to_string(width) + "x" + std::to_string(height)));
    return std::nullopt;
}

// Missing hours become JSON null rather than 0.
Json hoursJson(std::optional<double> hours) {
    if (!hours) return Json();
    return Json(roundedHours(*hours));
}

std::optional<Failure> health(int n, bool verbose, Report& report) {
    Json& v = report.values();
    if (auto failure = reportName(n, report)) return failure;
    int r = 0;
    // The library reads no model from the projector.
    v["model"] = Json();

    // The raw error status bytes become one health item each through readErrorStatus.
    std::array<uint8_t, PJ_ERROR_STATUS_SIZE> status{};
    r = PJGetErrorStatus(n, status.data());
    if (r < 0) return libraryFailure(PJ_FUNC_GET_ERROR_STATUS, r);
    std::vector<HealthItem> items = readErrorStatus(status);

    Hours hours;
    int lamp = 0, c1 = 0, c2 = 0, c3 = 0, remainingShare = kNotReported;
    r = PJGetHourMeter(n, &lamp, &c1, &c2, &c3, &remainingShare);
    if (r < 0) return libraryFailure(PJ_FUNC_GET_HOUR_METER, r);
    // The hour meter goes into lampSeconds, and hoursOf turns it into hours for the output.
    hours.lampSeconds = uint32_t(lamp);
    int usageLamp = 0, limit = 0, filter = 0, d = 0, e = 0, f = 0;
    // Older projectors answer no usage query; the hour meter is then all.
    if (PJGetUsageInformation(n, &usageLamp, &limit, &filter, &d, &e, &f) >= 0) {
        // When the usage query fails, limit and filter keep the values Hours starts with.
        hours.lampLimitSeconds = uint32_t(limit);
        hours.filterSeconds = uint32_t(filter);
    }
    std::optional<double> remaining;
    // The lamp-hours item joins the error items, and remaining is read afterwards for the JSON and
    // the text.
    items.push_back(lampHoursItem(hours, remaining));

    // The overall status is the worst of every item, the lamp-hours item included.
    const Severity overall = worst(items);
    v["status"] = severityName(overall);
    v["lamp_hours"] = hoursJson(hoursOf(hours.lampSeconds));
    v["lamp_remaining_hours"] = hoursJson(remaining);
    report.line(std::string("status: ") + severityName(overall));
    report.line("lamp: " + hoursText(hoursOf(hours.lampSeconds)) + " used" +
                (remaining ? ", " + hoursText(*remaining) + " left" : std::string()));
    reportHealthItems(hours, items, verbose, report);
    return std::nullopt;
}

}  // namespace

// Watch, Search and Overview are not run on a connection; they, like any value outside the switch,
// end in a usage failure.
std::optional<Failure> runOnProjector(int number, const Request& request, Report& report) {
    switch (request.command) {
        case Command::Status:
            return status(number, report);
        case Command::Power:
            return power(number, request, report);
        case Command::Input:
            return input(number, request, report);
        case Command::Mute:
            return mute(number, request.mutes, request.on, report);
        case Command::Send:
            return send(number, request, report);
        case Command::Info:
            return info(number, report);
        case Command::Health:
            return health(number, request.verbose, report);
        case Command::Watch:
        case Command::Search:
        case Command::Overview:
            break;
    }
    return Failure{kExitUsage, std::nullopt, "not a projector command"};
}

}  // namespace lanterra::pjctl::tool
