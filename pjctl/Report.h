// What a command found, or why it failed: lines of text or one JSON object on
// standard output, and the failure's message on standard error. Whichever
// finishes first, the command or the --timeout watch, prints; the other
// prints nothing.
#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace lanterra::pjctl::tool {

struct Failure {
    int exitStatus = 0;
    std::optional<int> code;  // the library's result, when it failed
    std::string message;
    bool pjlink = false;  // code is liblanterra_pjlink.so's, not libquorvex.so's
};

// A failure of the control library: its code and its text for it.
Failure libraryFailure(int function, int code);

// --timeout ran out after limitMs: "timed out after 2 s (--timeout)".
Failure timedOut(int limitMs);

// Writes text to standard output; false (with a message on standard error)
// when it could not be written, as on a full disk or a closed pipe.
bool writeOut(const std::string& text);

class Report {
  public:
    // messageOnStderr false: the failure's message is out already.
    Report(std::string command, bool json, bool messageOnStderr = true)
        : command_(std::move(command)), json_(json), messageOnStderr_(messageOnStderr) {}

    // Values for the JSON object, and the text lines saying the same.
    nlohmann::ordered_json& values() { return values_; }
    void line(const std::string& text) { lines_.push_back(text); }
    // A result that is out but still not good news (health with a fault).
    void setExitStatus(int status) { exitStatus_ = status; }

    // Prints the result; returns the exit status (0 unless set). Nothing after
    // the first. A result that cannot be written fails with kExitOutput.
    int succeed();
    int fail(const Failure& failure);
    // Prints the failure unless the result is out already; true if printed.
    bool failFirst(const Failure& failure);

  private:
    void printFailure(const Failure& failure);

    std::string command_;
    bool json_;
    bool messageOnStderr_;
    nlohmann::ordered_json values_ = nlohmann::ordered_json::object();
    std::vector<std::string> lines_;
    std::mutex mutex_;
    bool printed_ = false;
    int exitStatus_ = 0;
};

}  // namespace lanterra::pjctl::tool
