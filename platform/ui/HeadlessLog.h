// The JSON-lines log of what the user was shown: written by both UI
// implementations, read back by tests of every folder.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Ui.h"

namespace lanterra::ui {

// One JSON object, no trailing newline. Extra fields never replace the common
// ones.
std::string eventToJson(const Event& event);
Event eventFromJson(const std::string& line);  // throws std::runtime_error on bad input

// Appends one line with a single write on a descriptor opened with O_APPEND, so
// lines from several processes never interleave and a crash loses at most the
// record being written. Returns false when the file cannot be written.
bool appendEventLine(const std::string& path, const Event& event);

// Every record of the log, in order; a missing file reads as no records. A line
// that is not a JSON object throws std::runtime_error naming the line.
std::vector<Event> readHeadlessLog(const std::string& path);

}  // namespace lanterra::ui
