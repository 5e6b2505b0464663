/*
 * Polls one projector through a WatchedLink and prints a compact JSON line through emitWatchEvent
 * whenever what it reads changes, or when it stops or starts answering. watchLink keeps three
 * values across rounds: the last state printed, whether the projector answered last time, and
 * whether waitForNews reported a notice. Each round opens the link if needed, reads, and waits. On
 * a failure it closes the link so the next round reopens it. watchEventText turns one such event
 * back into a readable line.
 */
#include "pjctl/WatchLoop.h"

#include <chrono>
#include <thread>

#include "pjctl/Children.h"
#include "pjctl/Report.h"

namespace lanterra::pjctl::tool {

namespace {

using Json = nlohmann::ordered_json;

}  // namespace

void emitWatchEvent(const Json& event) {
    // A compact dump with a trailing newline keeps each event on one line. The replace handler
    // substitutes bad UTF-8 instead of throwing.
    writeOut(event.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
}

int watchLink(WatchedLink& link) {
    std::optional<Json> last;
    // Starts empty, so a first successful read prints only the state, never "answering", while a
    // first failure still prints "silent".
    std::optional<bool> answering;
    bool told = false;
    while (!stopRequested()) {
        Failure failure;
        std::optional<Json> state;
        // Reads only on a link that is already open or opened now, so failure holds the error from
        // whichever step failed.
        if (link.isOpen() || link.open(failure)) state = link.read(failure);
        if (state) {
            if (answering == false) emitWatchEvent({{"event", "answering"}});
            answering = true;
            if (state != last) {
                Json event = {{"event", "state"}};
                event.update(*state);
                // told comes from the previous round's waitForNews, so it marks a change that a
                // notice announced.
                if (told) event["via"] = "notice";
                emitWatchEvent(event);
                last = state;
            }
        } else {
            if (answering != false) {
                // The code is JSON null when the failure carries none.
                Json error = {{"code", failure.code ? Json(*failure.code) : Json()},
                              {"message", failure.message}};
                emitWatchEvent({{"event", "silent"}, {"error", error}});
            }
            answering = false;
            // Forgetting the last state makes the first read after a silence print even if nothing
            // changed.
            last.reset();
            link.close();
        }
        told = link.waitForNews();
    }
    link.close();
    return 0;
}

std::string watchEventText(const Json& event) {
    const std::string kind = event.value("event", "");
    if (kind == "answering") return "answering again";
    if (kind == "silent") {
        const Json& e = event["error"];
        // Code and message become, for code 5 and message "timeout", "not answering: 5 timeout".
        return "not answering: " +
               (e["code"].is_null() ? std::string() : std::to_string(e["code"].get<int>()) + " ") +
               e.value("message", "");
    }
    if (kind != "state") return event.dump();
    // A null input reads "unknown", a string is shown as is, and anything else as its JSON, such
    // as 3 giving "3".
    const Json& input = event["input"];
    std::string text = "power " + event.value("power", "?") + ", input " +
                       (input.is_null()     ? std::string("unknown")
                        : input.is_string() ? input.get<std::string>()
                                            : input.dump());
    std::string muted;
    // Joins with spaces the names whose value is true, so {"picture":true,"sound":false} gives
    // "picture".
    for (const auto& [name, on] : event["mute"].items())
        if (on.is_boolean() && on.get<bool>()) muted += (muted.empty() ? "" : " ") + name;
    text += ", muted: " + (muted.empty() ? std::string("none") : muted);
    // A null list stays "unknown" because looping over null adds nothing, while an empty list
    // gives "" and then "none".
    std::string errors = event["errors"].is_null() ? "unknown" : "";
    for (const auto& e : event["errors"])
        errors += (errors.empty() ? "" : ", ") + e.value("item", "") + " " + e.value("state", "");
    text += ", errors: " + (errors.empty() ? std::string("none") : errors);
    if (event.value("via", "") == "notice") text += " (told by the projector)";
    return text;
}

}  // namespace lanterra::pjctl::tool
