// One line per projector: the results of a command run on several targets,
// as aligned text columns with the target first, or as JSON lines.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace lanterra::pjctl::tool {

// Rows of cells as text lines, each column as wide as its widest cell (in
// characters on a terminal: an East Asian character takes two), the last
// cell of a row unpadded.
std::string alignColumns(const std::vector<std::vector<std::string>>& rows);

// results: each target's JSON object ("target" first, "ok", the command's
// values or "error"). Returns the text: a heading and one line per target.
std::string resultTable(const std::vector<nlohmann::ordered_json>& results);

}  // namespace lanterra::pjctl::tool
