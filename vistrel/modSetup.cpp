/*
 * Parses the number fields of the connection settings. readInteger accepts a 32-bit decimal with
 * an optional sign and blank padding. SplitDottedAddress runs each dot-separated part through
 * readInteger, which rewrites the part in plain decimal or leaves it empty.
 */
#include "vistrel/modSetup.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace lanterra::vistrel {

namespace {

// An optional sign and digits, blanks around them allowed; a part beyond 32
// bits is no integer (it cannot be an address field either).
std::optional<int32_t> readInteger(std::string_view text) {
    // Only spaces count as blanks, so a tab makes the text fail to parse. Empty or all-space text
    // is no integer.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    // from_chars takes a leading '-' but not a '+', so a '+' is dropped first: " +7 " reads as 7.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters such as "1a" reject the part, and so does a value outside int32, which
    // from_chars reports as out of range.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

bool IsEntryKey(int key) {
    return (key >= '0' && key <= '9') || key == kKeyBackspace || key == kKeyEnter;
}

void SplitDottedAddress(std::string_view text, std::array<std::string, 4>& parts) {
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string_view part = text;
        // Only the first three parts stop at a dot. The last part takes the whole remainder, dots
        // included, so "1.2.3.4.5" gives "4.5" for it, which fails to parse and leaves the fourth
        // field empty.
        if (i + 1 < parts.size()) {
            const auto dot = text.find('.');
            part = text.substr(0, dot);
            // With fewer than three dots the text runs out, and each later part sees an empty
            // view, which readInteger rejects.
            text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
        } else {
            text = {};
        }
        const auto value = readInteger(part);
        parts[i] = value ? std::to_string(*value) : std::string();
    }
}

}  // namespace lanterra::vistrel
