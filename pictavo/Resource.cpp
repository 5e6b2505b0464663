/*
 * Looks up catalogue texts by id plus a language offset and prepares them for display. GetText
 * finds an entry by binary search over the catalogue. ReplaceMarker puts one value into a
 * template's marker. Format turns escapes and numbered placeholders into their final characters.
 * The three are independent, so a caller usually fetches a text with GetText and then passes it
 * through one of the other two.
 */
#include "pictavo/Resource.h"

#include <algorithm>
#include <limits>

#include "pictavo/AppState.h"
#include "pictavo/catalogue/CatalogueTable.h"

namespace lanterra::pictavo {

namespace {

constexpr std::string_view kMarker = "[@]";

// Trims only space characters, not tabs or line breaks; a text made of nothing but spaces comes
// back empty.
std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string GetText(int32_t baseId) {
    return GetText(baseId, app().languageOffset);
}

std::string GetText(int32_t baseId, int32_t offset) {
    // The sum is taken in 64 bits so that an offset pushing the id past the int32 range gives ""
    // instead of wrapping round to another entry's id.
    const int64_t id = int64_t{baseId} + offset;
    if (id < std::numeric_limits<int32_t>::min() || id > std::numeric_limits<int32_t>::max()) {
        return {};
    }
    const auto entries = catalogue::Entries();
    // lower_bound needs the entries sorted by ascending id and stops at the first id not below the
    // one sought, so the equality test tells a hit from a gap: base 101 with offset 4000 finds
    // entry 4101 or nothing.
    const auto found =
        std::ranges::lower_bound(entries, static_cast<int32_t>(id), {}, &catalogue::Entry::id);
    if (found == entries.end() || found->id != id) return {};
    return std::string(found->text);
}

std::string ReplaceMarker(std::string_view text, std::string_view value) {
    // The marker holds no letters, so a case-blind search finds the same place.
    const auto at = text.find(kMarker);
    if (at == std::string_view::npos) return std::string(text);
    std::string joined;
    joined.reserve(text.size() - kMarker.size() + value.size());
    joined.append(text.substr(0, at));
    joined.append(value);
    joined.append(text.substr(at + kMarker.size()));
    // The trim covers the whole result, value included: " [@] files" with "3" gives "3 files"; a
    // template without the marker was returned above untrimmed.
    return std::string(TrimBlanks(joined));
}

std::string Format(std::string_view text, int hasArguments,
                   const std::vector<std::string>& arguments) {
    const size_t argumentCount = hasArguments < 1 ? 0 : arguments.size();
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    // Worked: "a%0b\n" with hasArguments 1 and {"X"} gives "aXb" followed by CR LF; with
    // hasArguments 0 the %0 stays as written.
    while (pos < text.size()) {
        const size_t special = text.find_first_of("\\%", pos);
        if (special == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, special - pos));
        const bool hasNext = special + 1 < text.size();
        const char next = hasNext ? text[special + 1] : '\0';
        // Unless a pair is consumed, the special character stands for itself and
        // scanning resumes right after it (so "%7" without argument 7 keeps the 7).
        pos = special + 1;
        if (text[special] == '\\') {
            if (hasNext && next == '\\') {
                out += '\\';
                pos = special + 2;
            } else if (hasNext && next == 'n') {
                out += "\r\n";
                pos = special + 2;
            } else if (hasNext && next == 't') {
                out += '\t';
                pos = special + 2;
            } else {
                out += '\\';
            }
        } else if (hasNext && next == '%') {
            out += '%';
            pos = special + 2;
        } else if (hasNext && next >= '0' && next <= '9' &&
                   static_cast<size_t>(next - '0') < argumentCount) {
            out += arguments[static_cast<size_t>(next - '0')];
            pos = special + 2;
        } else {
            out += '%';
        }
    }
    return out;
}

}  // namespace lanterra::pictavo
