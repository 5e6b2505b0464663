/*
 * Carries out each projector command over an open PJLink session. runOnPjLink dispatches on the
 * request's command to a handler, which calls the PJLink library, writes JSON values and text
 * lines into the Report, and returns a Failure when a call fails. Every negative library result
 * passes through pjlinkFailure, which uses kExits to turn it into the exit status scripts see and
 * takes the library's text as the message. openPjLink must succeed first, and the handlers share
 * nothing but the session number it returns. Class 2 queries (input names, serial number, software
 * version, resolutions, filter hours) are made only when PjLinkGetClass reports 2 or higher.
 */
#include "pjctl/PjLinkCommands.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

#include "netsetra/PjLinkSettings.h"
#include "pjctl/Children.h"
#include "pjctl/CommandReport.h"
#include "pjctl/ExitCodes.h"
#include "pjctl/Health.h"
#include "pjctl/NameText.h"
#include "pjlink/include/lanterra_pjlink.h"
#include "platform/fs/NoCase.h"

namespace lanterra::pjctl::tool {

namespace {

using Json = nlohmann::ordered_json;

// The pause between tries in powerAndWait.
constexpr auto kPowerPoll = std::chrono::milliseconds(250);
// The quorvex results a PJLink network failure exits with, so that scripts
// see one number for one failure whatever the projector's protocol.
constexpr int kQuorvexLinkClosed = -1, kQuorvexNoReply = -3, kQuorvexSend = -4,
              kQuorvexHostNotFound = -7, kQuorvexConnectFailed = -8;

struct ExitFor {
    int code;
    int exitStatus;
};
// Network failures exit with the negated quorvex result, so PJLINK_ERR_HOST exits 7; any code not
// listed here gets kExitPjLinkLibrary in pjlinkFailure.
constexpr ExitFor kExits[] = {
    {PJLINK_ERR_HOST, -kQuorvexHostNotFound},
    {PJLINK_ERR_CONNECT, -kQuorvexConnectFailed},
    {PJLINK_ERR_TIMEOUT, -kQuorvexNoReply},
    {PJLINK_ERR_CLOSED, -kQuorvexLinkClosed},
    {PJLINK_ERR_SEND, -kQuorvexSend},
    {PJLINK_ERR_BAD_GREETING, kExitPjLinkProtocol},
    {PJLINK_ERR_BAD_REPLY, kExitPjLinkProtocol},
    {PJLINK_ERR_LINE_TOO_LONG, kExitPjLinkProtocol},
    {PJLINK_ERR_UNEXPECTED_ERRA, kExitPjLinkProtocol},
    {PJLINK_ERR_PASSWORD_NEEDED, kExitPjLinkPassword},
    {PJLINK_ERR_WRONG_PASSWORD, kExitPjLinkPassword},
    {PJLINK_ERR_NO_MD5, kExitPjLinkPassword},
    {PJLINK_ERR_UNDEFINED_COMMAND, kExitPjLinkUndefined},
    {PJLINK_ERR_OUT_OF_PARAMETER, kExitPjLinkParameter},
    {PJLINK_ERR_UNAVAILABLE_TIME, kExitPjLinkUnavailable},
    {PJLINK_ERR_PROJECTOR_FAILURE, kExitPjLinkFailure},
    {PJLINK_ERR_NEEDS_CLASS_2, kExitPjLinkClassLacks},
};

// A failure for something PJLink cannot do at all: it carries no library code but is still marked
// as a PJLink failure.
Failure lacks(const std::string& message) {
    Failure f{kExitPjLinkClassLacks, std::nullopt, message};
    f.pjlink = true;
    return f;
}

// Expects the word already upper-cased: a digit from 1 to 6, then a digit from 1 to 9 or a capital
// letter, so "31" and "3A" pass while "30" and "71" do not.
bool isInputCode(const std::string& word) {
    return word.size() == 2 && word[0] >= '1' && word[0] <= '6' &&
           ((word[1] >= '1' && word[1] <= '9') || (word[1] >= 'A' && word[1] <= 'Z'));
}

// Splits on whitespace, so empty or all-blank text gives no words.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// A text the projector may not give (ERR1, ERR3 in standby, class 1): null.
Json optionalText(int session, int which, bool wanted) {
    // An unwanted text is never asked for, and a failed query also gives null rather than a
    // Failure.
    if (!wanted) return Json();
    char text[PJLINK_TEXT_SIZE] = "";
    return PjLinkGetText(session, which, text, sizeof text) < 0 ? Json() : Json(text);
}

// The values passed in here are only null or strings.
std::string textOf(const Json& value) {
    return value.is_null() ? "unknown" : value.get<std::string>();
}

// The input's name as the projector calls it (class 2), "" when not told.
std::string inputName(int session, const std::string& code) {
    // Class 1 projectors are not asked; a failed query also gives "".
    if (PjLinkGetClass(session) < 2) return "";
    char name[PJLINK_TEXT_SIZE] = "";
    return PjLinkGetInputName(session, code.c_str(), name, sizeof name) < 0 ? "" : name;
}

std::optional<Failure> status(int session, Report& report) {
    int power = 0;
    int r = PjLinkGetPower(session, &power);
    // Only a failed power query ends the status; a failed input query just leaves the input
    // unknown.
    if (r < 0) return pjlinkFailure(r);
    // A projector in standby may not tell its input or mutes (ERR3).
    char code[PJLINK_TEXT_SIZE] = "";
    const bool haveInput = PjLinkGetInput(session, code, sizeof code) >= 0;
    int video = 0, audio = 0;
    r = PjLinkGetMute(session, &video, &audio);
    // The mute query may fail with ERR3 only; any other error ends the status.
    if (r < 0 && r != PJLINK_ERR_UNAVAILABLE_TIME) return pjlinkFailure(r);
    const bool haveMute = r >= 0;
    Json& v = report.values();
    v["protocol"] = "pjlink";
    v["power"] = pjlinkPowerName(power);
    v["input"] = haveInput ? Json(code) : Json();
    v["mute"] = haveMute ? Json{{"picture", video != 0}, {"sound", audio != 0}}
                         : Json{{"picture", nullptr}, {"sound", nullptr}};
    report.line(std::string("power: ") + pjlinkPowerName(power));
    // The input's name is looked up only when the input itself is known.
    const std::string name = haveInput ? inputName(session, code) : "";
    report.line("input: " + (haveInput ? std::string(code) : std::string("unknown")) +
                (name.empty() ? "" : " " + name));
    report.line(std::string("picture mute: ") + (haveMute ? onOff(video) : "unknown"));
    report.line(std::string("sound mute: ") + (haveMute ? onOff(audio) : "unknown"));
    return std::nullopt;
}

// power --wait: a projector that is warming up or cooling down answers
// "not now" (ERR3) to the power command, and some to the power query too;
// both are asked again until the state is reached or the time is up.
std::optional<Failure> powerAndWait(int session, bool on, int limitMs) {
    // The deadline is set once, before the loop, so the time each library call takes counts
    // against the limit.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    const int wanted = on ? PJLINK_POWER_ON : PJLINK_POWER_STANDBY;
    bool switched = false;
    for (;;) {
        // The power command is sent again only while it keeps answering ERR3; once it is accepted,
        // only the query is repeated.
        if (!switched) {
            const int r = PjLinkSetPower(session, on ? 1 : 0);
            if (r < 0 && r != PJLINK_ERR_UNAVAILABLE_TIME) return pjlinkFailure(r);
            switched = r >= 0;
        }
        if (switched) {
            int state = 0;
            const int r = PjLinkGetPower(session, &state);
            if (r < 0 && r != PJLINK_ERR_UNAVAILABLE_TIME) return pjlinkFailure(r);
            // Asking for on while the projector is warming up keeps polling every 250 ms until the
            // query returns PJLINK_POWER_ON.
            if (r >= 0 && state == wanted) return std::nullopt;
        }
        // Checked after each try, so even a limit of 0 makes one try; a stop request ends the wait
        // early with the same timeout failure.
        if (std::chrono::steady_clock::now() >= until || stopRequested())
            return powerWaitTimedOut(on, limitMs);
        std::this_thread::sleep_for(kPowerPoll);
    }
}

std::optional<Failure> power(int session, const Request& request, Report& report) {
    const bool on = request.on;
    if (request.wait) {
        // Without a timeout in the request, kPowerWaitLimitMs applies.
        if (auto failure = powerAndWait(session, on, request.timeoutMs.value_or(kPowerWaitLimitMs)))
            return failure;
    } else if (const int r = PjLinkSetPower(session, on ? 1 : 0); r < 0) {
        return pjlinkFailure(r);
    }
    report.values()["protocol"] = "pjlink";
    // What is reported comes from the request, not from a fresh power query.
    reportPower(request, report);
    return std::nullopt;
}

// The inputs the projector has, with their names on class 2 ("11 COMPUTER1,
// 31 HDMI"), for a message.
std::string inputsText(int session, const std::vector<std::string>& codes) {
    std::string listed;
    for (const auto& code : codes) {
        const std::string name = inputName(session, code);
        listed += (listed.empty() ? "" : ", ") + code + (name.empty() ? "" : " " + name);
    }
    return listed;
}

// The input code for the word: a code as it stands ("31"); on class 2 the
// input the projector gives that name ("hdmi", any case); else the first
// input of the kind the word names (hdmi 3x, rgb 1x, video 2x, storage 4x,
// network 5x), so that one word switches projectors of every maker.
std::optional<std::string> inputCode(int session, const std::string& word, Failure& failure) {
    std::string upper = word;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    // A well-formed code is used without checking the projector's list; if the projector rejects
    // it, input() reports the list.
    if (isInputCode(upper)) return upper;
    char list[PJLINK_TEXT_SIZE * 2] = "";
    const int r = PjLinkGetInputList(session, list, sizeof list);
    if (r < 0) {
        failure = pjlinkFailure(r);
        return std::nullopt;
    }
    const auto codes = words(list);
    // A name the projector gives wins over a kind match, and case is ignored: "hdmi" picks an
    // input named "HDMI" before the first 3x input.
    if (PjLinkGetClass(session) >= 2)
        for (const auto& code : codes)
            if (fs::equalsNoCase(inputName(session, code), word)) return code;
    // A word that names no kind gives 0 and skips this search.
    if (const char kind = pjlinkInputKind(word))
        for (const auto& code : codes)
            if (code[0] == kind) return code;
    // Keeps the out-of-parameter exit status but drops the library code, since the projector never
    // refused anything; the message is replaced just below.
    failure = pjlinkFailure(PJLINK_ERR_OUT_OF_PARAMETER);
    failure.code.reset();
    // An all-digit word like "7" or "123" is quoted bare with a hint about two-character codes;
    // "hdmi" is quoted as named "hdmi" with no hint.
    const bool number = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
    failure.message = noSuchInputMessage(
        number ? word : "named \"" + word + "\"", inputsText(session, codes),
        number ? "a PJLink projector takes a two-character input code such as 31, or a name" : "");
    return std::nullopt;
}

std::optional<Failure> input(int session, const std::string& word, Report& report) {
    Failure failure;
    const auto code = inputCode(session, word, failure);
    if (!code) return failure;
    const int r = PjLinkSetInput(session, code->c_str());
    // The projector refused the code, so the message lists its inputs; if the list cannot be read,
    // the list text is left empty.
    if (r == PJLINK_ERR_OUT_OF_PARAMETER) {
        Failure f = pjlinkFailure(r);
        char list[PJLINK_TEXT_SIZE * 2] = "";
        f.message = noSuchInputMessage(*code, PjLinkGetInputList(session, list, sizeof list) < 0
                                                  ? ""
                                                  : inputsText(session, words(list)));
        return f;
    }
    if (r < 0) return pjlinkFailure(r);
    const std::string name = inputName(session, *code);
    report.values()["protocol"] = "pjlink";
    report.values()["input"] = *code;
    report.values()["input_name"] = name.empty() ? Json() : Json(name);
    report.line("input: " + *code + (name.empty() ? "" : " " + name));
    return std::nullopt;
}

std::optional<Failure> mute(int session, const std::vector<Mute>& mutes, bool on, Report& report) {
    // A part counts as asked for when it appears anywhere in the list, so repeats do no harm.
    const bool picture = std::count(mutes.begin(), mutes.end(), Mute::Picture) > 0;
    const bool sound = std::count(mutes.begin(), mutes.end(), Mute::Sound) > 0;
    // "all" mutes what PJLink has: picture and sound.
    if (!picture && !sound) return lacks("PJLink has no on-screen display mute");
    const int what = picture && sound ? PJLINK_MUTE_BOTH
                     : picture        ? PJLINK_MUTE_VIDEO
                                      : PJLINK_MUTE_AUDIO;
    const int r = PjLinkSetMute(session, what, on ? 1 : 0);
    if (r < 0) return pjlinkFailure(r);
    report.values()["protocol"] = "pjlink";
    // Each part that was asked for is reported on its own.
    for (const auto& [given, name] : {std::pair{picture, "picture"}, std::pair{sound, "sound"}}) {
        if (given) reportMute(name, on, report);
    }
    return std::nullopt;
}

// The inputs with their names (class 2), as info lists them.
std::optional<Failure> inputs(int session, Report& report) {
    char list[PJLINK_TEXT_SIZE * 2] = "";
    const int r = PjLinkGetInputList(session, list, sizeof list);
    if (r < 0) return pjlinkFailure(r);
    Json all = Json::array();
    std::string listed;
    for (const auto& code : words(list)) {
        const std::string name = inputName(session, code);
        all.push_back({{"code", code}, {"name", name.empty() ? Json() : Json(name)}});
        listed += (listed.empty() ? "" : ", ") + code + (name.empty() ? "" : " " + name);
    }
    report.values()["inputs"] = all;
    report.line("inputs: " + (listed.empty() ? std::string("none") : listed));
    return std::nullopt;
}

// Lamp hours of every lamp; none for a projector without lamps (ERR1).
std::optional<Failure> lamps(int session, std::vector<PjLinkLamp>& out) {
    // The buffer holds PJLINK_MAX_LAMPS entries; the library's result is the number of lamps.
    out.assign(PJLINK_MAX_LAMPS, PjLinkLamp{});
    const int r = PjLinkGetLamps(session, out.data(), int(out.size()));
    // ERR1 means the projector has no lamps, which is not a failure.
    if (r == PJLINK_ERR_UNDEFINED_COMMAND) {
        out.clear();
        return std::nullopt;
    }
    if (r < 0) return pjlinkFailure(r);
    // The count is clamped to the buffer, so a result larger than PJLINK_MAX_LAMPS keeps only that
    // many entries.
    out.resize(size_t(std::min(r, int(PJLINK_MAX_LAMPS))));
    return std::nullopt;
}

// The protocol and the projector's name into the report.
std::optional<Failure> reportName(int session, Report& report) {
    char name[PJLINK_TEXT_SIZE] = "";
    const int r = PjLinkGetText(session, PJLINK_TEXT_NAME, name, sizeof name);
    // A failed name query ends info and health before anything else is written.
    if (r < 0) return pjlinkFailure(r);
    report.values()["protocol"] = "pjlink";
    putName(report.values(), name);
    report.line("name: " + nameForText(name));
    return std::nullopt;
}

std::optional<Failure> info(int session, Report& report) {
    Json& v = report.values();
    // The class is read once and decides which of the following queries are made.
    const bool class2 = PjLinkGetClass(session) >= 2;
    if (auto failure = reportName(session, report)) return failure;
    // Serial number and software version are asked only on class 2; on class 1 they are null and
    // print as "unknown".
    const struct {
        const char* key;
        const char* label;
        int which;
        bool wanted;
    } texts[] = {
        {"manufacturer", "manufacturer", PJLINK_TEXT_MANUFACTURER, true},
        {"product", "product", PJLINK_TEXT_PRODUCT, true},
        {"other", "other", PJLINK_TEXT_OTHER, true},
        {"serial_number", "serial number", PJLINK_TEXT_SERIAL_NUMBER, class2},
        {"software_version", "software version", PJLINK_TEXT_SOFTWARE_VERSION, class2},
    };
    for (const auto& t : texts) {
        v[t.key] = optionalText(session, t.which, t.wanted);
        report.line(std::string(t.label) + ": " + textOf(v[t.key]));
    }
    v["class"] = class2 ? 2 : 1;
    report.line(std::string("class: ") + (class2 ? "2" : "1"));
    // A failed input list ends info, although the values written before it stay in the report.
    if (auto failure = inputs(session, report)) return failure;
    const Json input = optionalText(session, PJLINK_TEXT_INPUT_RESOLUTION, class2);
    const Json recommended = optionalText(session, PJLINK_TEXT_RECOMMENDED_RESOLUTION, class2);
    v["resolution"] = {{"input", input}, {"recommended", recommended}};
    report.line("resolution: " + textOf(input) + " (recommended " + textOf(recommended) + ")");
    std::vector<PjLinkLamp> all;
    if (auto failure = lamps(session, all)) return failure;
    Json lampList = Json::array();
    std::string listed;
    for (const auto& l : all) {
        lampList.push_back({{"hours", l.hours}, {"on", l.on != 0}});
        // Lamps of 1200 hours (on) and 300 hours give "1200 h (on), 300 h".
        listed +=
            (listed.empty() ? "" : ", ") + std::to_string(l.hours) + " h" + (l.on ? " (on)" : "");
    }
    v["lamps"] = lampList;
    report.line("lamps: " + (listed.empty() ? std::string("none") : listed));
    // PJLink has no viewer.
    v["viewer"] = Json();
    report.line("viewer: none");
    return std::nullopt;
}

std::optional<Failure> health(int session, bool verbose, Report& report) {
    Json& v = report.values();
    const bool class2 = PjLinkGetClass(session) >= 2;
    if (auto failure = reportName(session, report)) return failure;
    // The product text is null when the projector does not give it.
    const Json product = optionalText(session, PJLINK_TEXT_PRODUCT, true);
    v["model"] = product;

    int parts[PJLINK_PARTS] = {};
    const int r = PjLinkGetErrors(session, parts);
    if (r < 0) return pjlinkFailure(r);
    std::vector<HealthItem> items = readPjLinkErrors(parts);

    std::vector<PjLinkLamp> all;
    if (auto failure = lamps(session, all)) return failure;
    Hours hours;
    // PJLink counts whole hours and tells no rated life.
    if (!all.empty()) hours.lampSeconds = uint32_t(all.front().hours) * kSecondsPerHour;
    int filterHours = 0;
    // Filter hours are asked only on class 2, and a failed query just leaves them unset.
    if (class2 && PjLinkGetFilterHours(session, &filterHours) >= 0)
        hours.filterSeconds = uint32_t(filterHours) * kSecondsPerHour;
    std::optional<double> remaining;
    items.push_back(lampHoursItem(hours, remaining));

    // The overall status includes the lamp hours item that was just added.
    const Severity overall = worst(items);
    v["status"] = severityName(overall);
    // 1200 hours goes through seconds and back and is reported as 1200.0.
    v["lamp_hours"] = all.empty() ? Json() : Json(roundedHours(hoursOf(hours.lampSeconds)));
    // Always null, because PJLink gives no rated life from which to count what remains.
    v["lamp_remaining_hours"] = Json();
    report.line(std::string("status: ") + severityName(overall));
    report.line("lamp: " + (all.empty() ? std::string("none")
                                        : hoursText(hoursOf(hours.lampSeconds)) + " used"));
    reportHealthItems(hours, items, verbose, report);
    return std::nullopt;
}

}  // namespace

Failure pjlinkFailure(int code) {
    char text[PJLINK_TEXT_SIZE * 2];
    // The message is the library's own text for the code.
    PjLinkResultText(code, text, sizeof text);
    int exitStatus = kExitPjLinkLibrary;
    // The last matching entry wins; a code that is not in the table keeps kExitPjLinkLibrary.
    for (const auto& e : kExits)
        if (e.code == code) exitStatus = e.exitStatus;
    Failure f{exitStatus, code, text};
    f.pjlink = true;
    return f;
}

// Any state other than on, cooling or warming up is named standby.
const char* pjlinkPowerName(int state) {
    switch (state) {
        case PJLINK_POWER_ON:
            return "on";
        case PJLINK_POWER_COOLING:
            return "cooling";
        case PJLINK_POWER_WARMING_UP:
            return "warming-up";
        default:
            return "standby";
    }
}

std::optional<std::string> readPasswordFile(const std::string& path, Failure& failure) {
    std::string error;
    auto password = devset::readPasswordFile(path, error);
    // The failure is written only when the file cannot be read, and its message is prefixed with
    // the option's name.
    if (!password) failure = Failure{kExitUsage, std::nullopt, "--password-file: " + error};
    return password;
}

std::optional<int> openPjLink(const PjLinkAddress& address, int timeoutMs, Failure& failure) {
    const int session =
        PjLinkOpen(address.host.c_str(), address.port,
                   address.password.empty() ? nullptr : address.password.c_str(), timeoutMs);
    // A non-negative result is the session; a negative one is the library's error code.
    if (session >= 0) return session;
    failure = pjlinkFailure(session);
    // For an unknown host the library's text is replaced; when a password is needed, a hint is
    // added to it.
    if (session == PJLINK_ERR_HOST)
        failure.message = "The host name \"" + address.host + "\" cannot be found.";
    if (session == PJLINK_ERR_PASSWORD_NEEDED)
        failure.message += " (give it with --password-file, or store it in the device setting)";
    return std::nullopt;
}

std::optional<Failure> runOnPjLink(int session, const Request& request, Report& report) {
    switch (request.command) {
        case Command::Status:
            return status(session, report);
        case Command::Power:
            return power(session, request, report);
        case Command::Input:
            return input(session, request.inputWord, report);
        case Command::Mute:
            return mute(session, request.mutes, request.on, report);
        case Command::Info:
            return info(session, report);
        case Command::Health:
            return health(session, request.verbose, report);
        case Command::Send:
            return lacks("a PJLink projector has no viewer to send an image to");
        // These commands do not run on a single session and fall through to the usage failure.
        case Command::Watch:
        case Command::Search:
        case Command::Overview:
            break;
    }
    return Failure{kExitUsage, std::nullopt, "not a projector command"};
}

}  // namespace lanterra::pjctl::tool
