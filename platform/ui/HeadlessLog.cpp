/*
 * Turns UI events into one-line JSON records and back, appends them to a log file, and reads a
 * whole log back as a list. eventToJson writes the common fields in a fixed order, then the extra
 * fields, skipping any extra that would shadow a common one. eventFromJson reverses this, turning
 * any non-string value into its JSON text. appendEventLine and readHeadlessLog build on these two
 * to write and read files.
 */
#include "platform/ui/HeadlessLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/fs/Fd.h"

namespace lanterra::ui {
namespace {

using Json = nlohmann::ordered_json;

// These are the keys eventToJson writes itself; an extra field with one of these names is dropped
// rather than allowed to overwrite them.
bool isCommonField(const std::string& name) {
    return name == "kind" || name == "caption" || name == "text" || name == "icon" ||
           name == "buttons" || name == "answer" || name == "default";
}

}  // namespace

std::string eventToJson(const Event& event) {
    Json json;
    json["kind"] = event.kind;
    json["caption"] = event.caption;
    json["text"] = event.text;
    json["icon"] = event.icon;
    json["buttons"] = event.buttons;
    json["answer"] = event.answer;
    // The default key appears only when it is true, so a reader treats a missing key as false.
    if (event.defaulted) json["default"] = true;
    for (const auto& [name, value] : event.extra) {
        if (!isCommonField(name)) json[name] = value;
    }
    // Replace keeps a record whose text holds broken UTF-8 (e.g. a code-page
    // string passed through unconverted) instead of losing it to an exception.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Event eventFromJson(const std::string& line) {
    // With exceptions turned off, bad input parses to a discarded value, which ends up as the same
    // runtime_error as non-object input such as an array.
    Json json = Json::parse(line, nullptr, false);
    if (json.is_discarded() || !json.is_object()) throw std::runtime_error("not a JSON object");
    auto text = [](const Json& value) {
        return value.is_string() ? value.get<std::string>() : value.dump();
    };
    Event event;
    for (const auto& [name, value] : json.items()) {
        if (name == "kind") {
            event.kind = text(value);
        } else if (name == "caption") {
            event.caption = text(value);
        } else if (name == "text") {
            event.text = text(value);
        } else if (name == "icon") {
            event.icon = text(value);
        } else if (name == "answer") {
            event.answer = text(value);
        } else if (name == "default") {
            // Accepts true or the string "true"; any other value reads as false. For example, 1
            // becomes the text "1", which is not "true".
            event.defaulted = value.is_boolean() ? value.get<bool>() : text(value) == "true";
        } else if (name == "buttons") {
            // A buttons value that is not an array is ignored, which leaves the list empty.
            if (value.is_array()) {
                for (const auto& button : value) event.buttons.push_back(text(button));
            }
        } else {
            // Unknown keys, such as scripted, become extra fields in the order they appear in the
            // line.
            event.extra.emplace_back(name, text(value));
        }
    }
    return event;
}

bool appendEventLine(const std::string& path, const Event& event) {
    std::string line = eventToJson(event);
    line += '\n';
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = fs::writeAll(fd, line);
    if (::close(fd) != 0) ok = false;
    return ok;
}

std::vector<Event> readHeadlessLog(const std::string& path) {
    std::vector<Event> events;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Stripping a trailing CR lets logs with CRLF line ends parse. Blank lines are skipped but
        // still counted, so the number in an error matches the file's line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        try {
            events.push_back(eventFromJson(line));
        } catch (const std::exception&) {
            throw std::runtime_error(path + ":" + std::to_string(number) + ": not a log record");
        }
    }
    return events;
}

}  // namespace lanterra::ui
