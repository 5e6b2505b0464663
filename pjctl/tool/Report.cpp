/*
 * Prints a command's outcome once. libraryFailure turns a library code into a Failure. succeed,
 * fail and failFirst share a mutex and the printed_ flag, so only the first caller prints, either
 * as text lines or as one JSON object.
 */
#include "pjctl/tool/Report.h"

#include <cstdio>

#include "pjctl/examples/result_text.h"
#include "pjctl/tool/ExitCodes.h"

namespace lanterra::pjctl::tool {

namespace {
constexpr int kTextRoom = 512;
}

// The exit status comes from exitForResult, so -3 gives 3; the text is result_text's for this
// function and code.
Failure libraryFailure(int function, int code) {
    char text[kTextRoom];
    return Failure{exitForResult(code), code, result_text(function, code, text, sizeof text)};
}

int Report::succeed() {
    std::lock_guard lock(mutex_);
    // A later call after any printed outcome prints nothing and still returns 0.
    if (printed_) return kExitOk;
    printed_ = true;
    if (json_) {
        // command and ok come first; update then adds the command's values and overwrites any key
        // of the same name.
        nlohmann::ordered_json out = {{"command", command_}, {"ok", true}};
        out.update(values_);
        // replace puts U+FFFD in place of invalid UTF-8 instead of throwing.
        std::fputs(
            (out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n")
                .c_str(),
            stdout);
    } else {
        for (const auto& l : lines_) std::fputs((l + "\n").c_str(), stdout);
    }
    std::fflush(stdout);
    return kExitOk;
}

// Returns the failure's exit status even when nothing was printed because a result was out first.
int Report::fail(const Failure& failure) {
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
        // For example, "pjctl: status: -3 " followed by the message; without a code, only the
        // message follows.
        if (f.code) message += std::to_string(*f.code) + (f.message.empty() ? "" : " ");
        message += f.message;
        std::fputs((message + "\n").c_str(), stderr);
        std::fflush(stderr);
    }
    if (!json_) return;
    nlohmann::ordered_json error = {{"code", nullptr}, {"message", f.message}};
    if (f.code) error["code"] = *f.code;
    nlohmann::ordered_json out = {
        {"command", command_}, {"ok", false}, {"exit", f.exitStatus}, {"error", error}};
    std::fputs(
        (out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n").c_str(),
        stdout);
    std::fflush(stdout);
}

}  // namespace lanterra::pjctl::tool
