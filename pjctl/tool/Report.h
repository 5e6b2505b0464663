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
};

// A failure of the control library: its code and its text for it.
Failure libraryFailure(int function, int code);

class Report {
  public:
    // messageOnStderr false: the failure's message is out already.
    Report(std::string command, bool json, bool messageOnStderr = true)
        : command_(std::move(command)), json_(json), messageOnStderr_(messageOnStderr) {}

    // Values for the JSON object, and the text lines saying the same.
    nlohmann::ordered_json& values() { return values_; }
    void line(const std::string& text) { lines_.push_back(text); }

    // Prints the result; returns the exit status (0). Nothing after the first.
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
};

}  // namespace lanterra::pjctl::tool
