// Which error codes of which control-library function get a text, and which.
// Rows are indexed by the function id the library passes (0..43).
#pragma once

#include <optional>
#include <utility>
#include <vector>

namespace lanterra::pjdisp {

constexpr int kFunctionCount = 44;

struct ErrorRow {
    const char* exportName;                     // "PJCommDevOpen"
    int titleId;                                // base string id of the box title, 0 for none
    std::vector<std::pair<int, int>> messages;  // { code, base message id }
};

// The row of a function id; null outside 0..43.
const ErrorRow* errorRow(int functionId);
// Base message id for the code, or nothing when the function has no text for it.
std::optional<int> errorMessageId(int functionId, int code);

}  // namespace lanterra::pjdisp
