/*
 * Makes Failure values for library errors and timeouts, and prints each command's single outcome.
 * A Report collects values and lines. succeed and failFirst both take mutex_ and check printed_,
 * so whichever runs first prints and the other does nothing. With --json the result or the failure
 * is one JSON line on standard output, and a failure's message also goes to standard error unless
 * messageOnStderr_ is false.
 */
#include "pjctl/Report.h"

#include <cstdio>

#include "pjctl/ExitCodes.h"
#include "quorvex/examples/result_text.h"

namespace lanterra::pjctl::tool {

namespace {
constexpr int kTextRoom = 512;
}

Failure timedOut(int limitMs) {
    char seconds[32];
    // %g drops needless zeros: 2000 ms prints "2" and 1500 ms prints "1.5".
    std::snprintf(seconds, sizeof seconds, "%g", limitMs / 1000.0);
    return Failure{kExitTimeout, std::nullopt,
                   "timed out after " + std::string(seconds) + " s (--timeout)"};
}

bool writeOut(const std::string& text) {
    // The write count, the flush and the stream's error flag are all checked, because a buffered
    // write can count as complete and only fail at the flush.
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) == 0 && written && !std::ferror(stdout)) return true;
    std::fputs("pjctl: cannot write the result to standard output\n", stderr);
    return false;
}

Failure libraryFailure(int function, int code) {
    char text[kTextRoom];
    Failure f{exitForResult(code), code, result_text(function, code, text, sizeof text)};
    // Open, open-status and close are not exchanges with the projector, so only other functions
    // get the reworded text.
    const bool exchange = function != PJ_FUNC_COMMDEV_OPEN &&
                          function != PJ_FUNC_COMMDEV_CHECK_OPEN_STATUS &&
                          function != PJ_FUNC_COMMDEV_CLOSE;
    // The library's text for -1 speaks of an open that never happened; in an
    // exchange it means the projector ended the connection.
    if (exchange && code == PJ_ERR_LINK_CLOSED) f.message = "The projector closed the connection.";
    return f;
}

int Report::succeed() {
    std::lock_guard lock(mutex_);
    // A second call, or a call after failFirst, prints nothing and returns the status set so far.
    if (printed_) return exitStatus_;
    printed_ = true;
    std::string text;
    if (json_) {
        nlohmann::ordered_json out = {{"command", command_}, {"ok", true}};
        if (exitStatus_ != kExitOk) out["exit"] = exitStatus_;
        out.update(values_);
        // The replace handler prints invalid UTF-8 in a value as replacement characters instead of
        // throwing.
        text = out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    } else {
        for (const auto& l : lines_) text += l + "\n";
    }
    if (!writeOut(text)) return kExitOutput;
    return exitStatus_;
}

int Report::fail(const Failure& failure) {
    // The failure's status is returned even when a result was printed first.
    failFirst(failure);
    return failure.exitStatus;
}

bool Report::failFirst(const Failure& failure) {
    std::lock_guard lock(mutex_);
    if (printed_) return false;
    printed_ = true;
    printFailure(failure);
    return true;
}

void Report::printFailure(const Failure& f) {
    if (messageOnStderr_) {
        std::string message = "pjctl";
        if (!command_.empty()) message += ": " + command_;
        message += ": ";
        // A blank separates code and message only when both exist: code -3 with message "m" gives
        // "pjctl: power: -3 m".
        if (f.code) message += std::to_string(*f.code) + (f.message.empty() ? "" : " ");
        message += f.message;
        std::fputs((message + "\n").c_str(), stderr);
        std::fflush(stderr);
    }
    if (!json_) return;
    nlohmann::ordered_json error = {{"code", nullptr}, {"message", f.message}};
    if (f.code) error["code"] = *f.code;
    if (f.pjlink) error["library"] = "pjlink";
    nlohmann::ordered_json out = {
        {"command", command_}, {"ok", false}, {"exit", f.exitStatus}, {"error", error}};
    std::fputs(
        (out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n").c_str(),
        stdout);
    std::fflush(stdout);
}

}  // namespace lanterra::pjctl::tool
