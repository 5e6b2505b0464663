/*
 * Turns the selection window's state into one "connect-select" record and reads the answer lines
 * that a headless run sends back. selectionEvent gives the projectors twice: as readable lines
 * appended to the status message, and as a JSON array in extra. parseAnswerLine maps one line to
 * an AnswerKind.
 */
#include "seekwire/HeadlessRecord.h"

#include <strings.h>

#include <nlohmann/json.hpp>

namespace lanterra::pjsearch {

namespace {

// Matches the whole string regardless of case, so "cancel" and "CANCEL" both count.
bool is(const std::string& text, const char* word) {
    return ::strcasecmp(text.c_str(), word) == 0;
}

}  // namespace

ui::Event selectionEvent(const SelectWindow& window, const std::string& answer, bool defaulted) {
    ui::Event e;
    e.kind = "connect-select";
    e.caption = kWindowTitle;
    e.text = window.message();
    nlohmann::json list = nlohmann::json::array();
    for (const ProjectorEntry& p : window.entries()) {
        e.text += "\n" + p.address + "  " + p.name + "  " + powerText(p.power) +
                  (p.selectable ? "  selectable" : "  not selectable");
        list.push_back({{"address", p.address},
                        {"name", p.name},
                        {"port", p.port},
                        {"power", powerText(p.power)},
                        {"selectable", p.selectable}});
    }
    e.buttons = {"Select", "Search", "Help", "Cancel"};
    e.answer = answer;
    e.defaulted = defaulted;
    // With the replace error handler, name bytes that are not valid UTF-8 become replacement
    // characters instead of making dump throw. The count and the selected index are sent as
    // decimal text.
    e.extra = {{"projectors", list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)},
               {"count", std::to_string(window.entries().size())},
               {"selected", std::to_string(window.selected())}};
    return e;
}

ParsedAnswer parseAnswerLine(const std::string& line) {
    ParsedAnswer parsed;
    // With no colon, substr takes the whole line as the word.
    size_t colon = line.find(':');
    std::string word = line.substr(0, colon);
    if (colon != std::string::npos) {
        if (is(word, "Select")) {
            parsed.kind = AnswerKind::SelectAddress;
            parsed.address = line.substr(colon + 1);
            size_t begin = parsed.address.find_first_not_of(' ');
            parsed.address = begin == std::string::npos ? "" : parsed.address.substr(begin);
            if (parsed.address.empty()) parsed.kind = AnswerKind::Unknown;
        }
        return parsed;
    }
    // "Search again" is accepted alongside "Search". Any other word leaves the kind Unknown.
    if (is(word, "Select"))
        parsed.kind = AnswerKind::Select;
    else if (is(word, "Search") || is(word, "Search again"))
        parsed.kind = AnswerKind::Search;
    else if (is(word, "Help"))
        parsed.kind = AnswerKind::Help;
    else if (is(word, "Cancel"))
        parsed.kind = AnswerKind::Cancel;
    else if (is(word, "Close"))
        parsed.kind = AnswerKind::Close;
    return parsed;
}

}  // namespace lanterra::pjsearch
