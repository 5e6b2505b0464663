// The headless form of the selection window: one "connect-select" record
// per answer, and the answer lines it understands.
#pragma once

#include <string>

#include "platform/ui/Ui.h"
#include "seekwire/SelectWindow.h"

namespace lanterra::pjsearch {

constexpr const char* kWindowTitle = "Select a Projector";
constexpr const char* kDefaultAnswer = "Cancel";

// The record: caption, the status line and one line per projector in text,
// the buttons, the answer, and the list as a JSON array (address, name,
// port, power, selectable) in the field "projectors".
ui::Event selectionEvent(const SelectWindow& window, const std::string& answer, bool defaulted);

enum class AnswerKind { Select, SelectAddress, Search, Help, Cancel, Close, Unknown };
struct ParsedAnswer {
    AnswerKind kind = AnswerKind::Unknown;
    std::string address;  // SelectAddress
};
// "Select", "Select:<address>", "Search", "Help", "Cancel", "Close"; the
// words ignore case.
ParsedAnswer parseAnswerLine(const std::string& line);

}  // namespace lanterra::pjsearch
