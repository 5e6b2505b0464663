/*
 * Runs the watch command. watchLink polls a WatchedLink until stopRequested and prints a JSON
 * event line whenever the read state differs from the last one, or when the projector stops or
 * starts answering. readState and QuorvexLink provide the state of a projector reached through the
 * control library, while a PJLink device goes to watchPjLink instead. pauseUnlessStopped sleeps in
 * 50 ms steps so that a stop ends the wait soon, and watchEventText turns an event into one line
 * of text.
 */
#include "pjctl/tool/StateWatch.h"

#include <array>
#include <chrono>
#include <optional>
#include <thread>

#include "pjctl/include/quorvex.h"
#include "pjctl/tool/Children.h"
#include "pjctl/tool/Health.h"
#include "pjctl/tool/PjLinkWatch.h"
#include "pjctl/tool/Report.h"

namespace lanterra::pjctl::tool {

namespace {

using Json = nlohmann::ordered_json;

// The wait between questions is cut into steps so that a stop is seen soon.
constexpr auto kStopCheck = std::chrono::milliseconds(50);
// A projector that went away is looked for again with this wait per try.
constexpr int kReopenWaitMs = 3000;
// Preset into input; if PJGetStatus leaves it at -1, the event carries a null input.
constexpr int kNotReported = -1;
constexpr int kNotOpen = -1;

// What a change is measured on: power, input, mutes and the error status.
std::optional<Json> readState(int n, Failure& failure) {
    int power = 0, input = kNotReported, picture = 0, sound = 0, osd = 0;
    int r = PJGetStatus(n, &power, &input, &picture, &sound, &osd);
    if (r < 0) {
        failure = libraryFailure(PJ_FUNC_GET_STATUS, r);
        return std::nullopt;
    }
    int running = 0, cooling = 0, unused = 0;
    // Only cooling matters below: with power not 1, a nonzero cooling reports "cooling" instead of
    // "standby".
    r = PJGetRunningStatus(n, &running, &cooling, &unused, nullptr);
    if (r < 0) {
        failure = libraryFailure(PJ_FUNC_GET_RUNNING_STATUS, r);
        return std::nullopt;
    }
    std::array<uint8_t, PJ_ERROR_STATUS_SIZE> status{};
    r = PJGetErrorStatus(n, status.data());
    if (r < 0) {
        failure = libraryFailure(PJ_FUNC_GET_ERROR_STATUS, r);
        return std::nullopt;
    }
    Json errors = Json::array();
    // Only items that are not Fine are listed, so a change in any item's severity changes the
    // state.
    for (const auto& item : readErrorStatus(status))
        if (item.severity != Severity::Fine)
            errors.push_back({{"item", item.name}, {"state", severityName(item.severity)}});
    return Json{{"power", power == 1 ? "on"
                          : cooling  ? "cooling"
                                     : "standby"},
                {"input", input == kNotReported ? Json() : Json(input)},
                {"mute", {{"picture", picture != 0}, {"sound", sound != 0}, {"osd", osd != 0}}},
                {"errors", errors}};
}

}  // namespace

void emitWatchEvent(const Json& event) {
    // The result of writeOut is not checked, so a failed write does not end the watch.
    writeOut(event.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
}

void pauseUnlessStopped(int ms) {
    // steady_clock keeps a change of the wall clock from stretching or cutting the pause.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // A 2000 ms pause takes up to 40 steps, and a stop is seen within about one step.
    while (!stopRequested() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(kStopCheck);
}

int watchLink(WatchedLink& link) {
    // last is cleared after every failure, so the first good read after a silence always prints a
    // full state event.
    std::optional<Json> last;
    // Empty at the start: a first failure still prints "silent", and a first success prints no
    // "answering".
    std::optional<bool> answering;
    // Set by the previous wait; true marks the next state event with "via": "notice".
    bool told = false;
    while (!stopRequested()) {
        Failure failure;
        std::optional<Json> state;
        // Opens only when closed. A failed open leaves state empty with failure filled by open,
        // and read is then skipped.
        if (link.isOpen() || link.open(failure)) state = link.read(failure);
        if (state) {
            if (answering == false) emitWatchEvent({{"event", "answering"}});
            answering = true;
            // The whole JSON objects are compared, so a change in any field, including the errors
            // list, prints an event.
            if (state != last) {
                Json event = {{"event", "state"}};
                event.update(*state);
                if (told) event["via"] = "notice";
                emitWatchEvent(event);
                last = state;
            }
        } else {
            // "silent" prints only on the change to not answering; later failed rounds print
            // nothing.
            if (answering != false) {
                Json error = {{"code", failure.code ? Json(*failure.code) : Json()},
                              {"message", failure.message}};
                emitWatchEvent({{"event", "silent"}, {"error", error}});
            }
            answering = false;
            last.reset();
            // Closing after each failure makes the next round try a fresh open.
            link.close();
        }
        told = link.waitForNews();
    }
    link.close();
    // Returns 0 whenever the loop ends, as it does on a stop.
    return 0;
}

namespace {

// A projector of our own, asked at the interval.
class QuorvexLink : public WatchedLink {
  public:
    QuorvexLink(const DeviceAddress& device, int intervalMs)
        : device_(device), intervalMs_(intervalMs) {}
    bool isOpen() const override { return number_ != kNotOpen; }
    bool open(Failure& failure) override {
        number_ = openDevice(device_, kReopenWaitMs, failure).value_or(kNotOpen);
        return isOpen();
    }
    std::optional<Json> read(Failure& failure) override { return readState(number_, failure); }
    void close() override {
        if (number_ != kNotOpen) PJCommDevClose(number_);
        number_ = kNotOpen;
    }
    bool waitForNews() override {
        pauseUnlessStopped(intervalMs_);
        // Plain polling never counts as being told by the projector.
        return false;
    }

  private:
    DeviceAddress device_;
    int intervalMs_;
    int number_ = kNotOpen;
};

}  // namespace

int watchProjector(const DeviceAddress& device, const Request& request) {
    // A device with PJLink data is watched by the PJLink code; any other goes through the library
    // poll below.
    if (device.pjlink) return watchPjLink(*device.pjlink, request);
    QuorvexLink link(device, request.intervalMs);
    return watchLink(link);
}

std::string watchEventText(const Json& event) {
    const std::string kind = event.value("event", "");
    if (kind == "answering") return "answering again";
    if (kind == "silent") {
        // For example, code -3 with message "m" gives "not answering: -3 m"; a null code leaves
        // out the number and blank.
        const Json& e = event["error"];
        return "not answering: " +
               (e["code"].is_null() ? std::string() : std::to_string(e["code"].get<int>()) + " ") +
               e.value("message", "");
    }
    // Event kinds this function does not know are shown as their JSON text.
    if (kind != "state") return event.dump();
    const Json& input = event["input"];
    std::string text = "power " + event.value("power", "?") + ", input " +
                       (input.is_null()     ? std::string("unknown")
                        : input.is_string() ? input.get<std::string>()
                                            : input.dump());
    std::string muted;
    for (const auto& [name, on] : event["mute"].items())
        if (on.is_boolean() && on.get<bool>()) muted += (muted.empty() ? "" : " ") + name;
    text += ", muted: " + (muted.empty() ? std::string("none") : muted);
    std::string errors;
    for (const auto& e : event["errors"])
        errors += (errors.empty() ? "" : ", ") + e.value("item", "") + " " + e.value("state", "");
    text += ", errors: " + (errors.empty() ? std::string("none") : errors);
    // Added when the event carries "via": "notice".
    if (event.value("via", "") == "notice") text += " (told by the projector)";
    return text;
}

}  // namespace lanterra::pjctl::tool
