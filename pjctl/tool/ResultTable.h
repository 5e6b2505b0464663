// One line per projector: the results of a command run on several targets,
// as aligned text columns with the target first, or as JSON lines.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace lanterra::pjctl::tool {

// results: each target's JSON object ("target" first, "ok", the command's
// values or "error"). Returns the text: a heading and one line per target.
std::string resultTable(const std::vector<nlohmann::ordered_json>& results);

}  // namespace lanterra::pjctl::tool
