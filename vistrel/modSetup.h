// Entry helpers of the connection settings: the key filter of number fields
// and the split of a dotted address into its four fields.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace lanterra::vistrel {

inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyEnter = 13;

// Digits, Backspace and Enter.
bool IsEntryKey(int key);

// Cuts text at its first three "." into four parts; a part that reads as an
// integer comes back in plain decimal ("010" -> "10"), any other part, or a
// missing one, stays empty.
void SplitDottedAddress(std::string_view text, std::array<std::string, 4>& parts);

}  // namespace lanterra::vistrel
