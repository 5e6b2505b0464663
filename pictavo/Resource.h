// The message catalogue: every text of the converter by base id. The display
// language adds its offset (0 Japanese, 4000 English) to the base id.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pictavo/catalogue/MessageIds.h"  // the ids by name: GetText(msg::kIndexCreated)

namespace lanterra::pictavo {

// Text of baseId + the language offset of app(); "" when there is none.
std::string GetText(int32_t baseId);
// Text of baseId + offset; "" when there is none (or the sum overflows).
std::string GetText(int32_t baseId, int32_t offset);

// Replaces the first "[@]" (any case) by value and trims blanks at both ends;
// a template without the marker comes back unchanged.
std::string ReplaceMarker(std::string_view text, std::string_view value);

// Expands "\\", "\n", "\t", "%%" and "%0".."%9" (arguments from index 0).
// hasArguments < 1 means no arguments.
std::string Format(std::string_view text, int hasArguments = 0,
                   const std::vector<std::string>& arguments = {});

}  // namespace lanterra::pictavo
