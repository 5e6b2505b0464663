/*
 * Turns the JSON results of several targets into one aligned text table. resultTable flattens each
 * successful result into named cells through cellsOf and cell, gathers every column name seen
 * across all targets, and orders the columns by kColumnOrder, with unlisted names after them by
 * name. It then builds one row per target, and a failed target gets only its target, "failed" and
 * the error text. alignColumns pads each cell except a row's last to its column's widest, measured
 * in terminal columns by terminalWidth so that double-width characters line up.
 */
#include "pjctl/ResultTable.h"

#include <algorithm>
#include <utility>

namespace lanterra::pjctl::tool {

namespace {

using Json = nlohmann::ordered_json;
using Cells = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kGap = "  ";

// Characters a terminal shows twice as wide: the East Asian wide and full
// width blocks.
bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// The columns UTF-8 text takes on a terminal.
size_t terminalWidth(const std::string& text) {
    size_t width = 0;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The sequence length comes from the lead byte alone: below 0x80 one byte, 0xF0 and up
        // four, 0xE0 and up three, anything else two.
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // Keeps the lead byte's payload bits: 0x3F >> 1 is 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For "é" (0xC3 0xA9): 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9, one
        // column.
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        // The i + k bound stops a sequence cut off at the end of the text from reading past it.
        for (size_t k = 1; k < length && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        width += isWide(c) ? 2 : 1;
        i += length;
    }
    return width;
}

std::string cell(const Json& v) {
    // Null and empty strings show as "-", so a cell is never empty and the columns still split on
    // blanks.
    if (v.is_null()) return "-";
    if (v.is_boolean()) return v.get<bool>() ? "on" : "off";
    if (v.is_string()) return v.get<std::string>().empty() ? "-" : v.get<std::string>();
    // Objects in an array join their values (empty strings skipped) with ":", and elements join
    // with ",". For example, [{"item":"lamp","state":"fault"}] gives "lamp:fault", and an empty
    // array gives "-".
    if (v.is_array()) {
        std::string joined;
        for (const auto& e : v) {
            std::string one;
            if (e.is_object()) {
                for (const auto& [k, x] : e.items()) {
                    if (x.is_string() && x.get<std::string>().empty()) continue;
                    one += (one.empty() ? "" : ":") + cell(x);
                }
            } else {
                one = cell(e);
            }
            joined += (joined.empty() ? "" : ",") + one;
        }
        return joined.empty() ? "-" : joined;
    }
    // A nested object becomes "key=value" pairs separated by blanks; noBlanks later turns those
    // blanks into dashes in table cells.
    if (v.is_object()) {
        std::string joined;
        for (const auto& [k, x] : v.items())
            joined += (joined.empty() ? "" : " ") + k + "=" + cell(x);
        return joined;
    }
    // Numbers and anything else print as their JSON text.
    return v.dump();
}

// The command's values as named cells; an object's members become cells of
// their own ("mute picture").
Cells cellsOf(const Json& result) {
    Cells cells;
    for (const auto& [key, value] : result.items()) {
        // These keys are bookkeeping that resultTable shows in its own target and result columns,
        // or not at all.
        if (key == "target" || key == "command" || key == "ok" || key == "exit" || key == "error")
            continue;
        if (value.is_object()) {
            // Flattening goes one level deep: "mute": {"picture": true} becomes the cell "mute
            // picture" with text "on".
            for (const auto& [k, v] : value.items()) cells.emplace_back(key + " " + k, cell(v));
        } else {
            cells.emplace_back(key, cell(value));
        }
    }
    return cells;
}

// The columns in one order whatever the first projector speaks; others after
// them in the order of their names.
constexpr const char* kColumnOrder[] = {"target",       "result",     "name",    "address",
                                        "protocol",     "power",      "input",   "input_name",
                                        "mute picture", "mute sound", "mute osd"};

size_t columnRank(const std::string& column) {
    const auto at = std::find(std::begin(kColumnOrder), std::end(kColumnOrder), column);
    // An unlisted name returns std::size(kColumnOrder), which ranks it after every listed column.
    return size_t(at - std::begin(kColumnOrder));
}

// A value never holds a blank, so that each column splits on blanks.
std::string noBlanks(std::string text) {
    std::replace(text.begin(), text.end(), ' ', '-');
    return text;
}

}  // namespace

std::string resultTable(const std::vector<Json>& results) {
    // target and result always lead; the loop appends the command's columns in the order they are
    // first seen.
    std::vector<std::string> columns{"target", "result"};
    std::vector<Cells> rows;
    for (const auto& r : results) {
        rows.push_back(cellsOf(r));
        for (const auto& [name, text] : rows.back())
            if (std::find(columns.begin(), columns.end(), name) == columns.end())
                columns.push_back(name);
    }
    std::stable_sort(columns.begin(), columns.end(), [](const auto& a, const auto& b) {
        const size_t x = columnRank(a), y = columnRank(b);
        // Different ranks sort by rank. Equal ranks mean either the same listed name or two
        // unlisted names, and only the latter are compared by name, so "errors" comes before
        // "lamp" after "mute osd".
        return x != y ? x < y : (x == std::size(kColumnOrder) && a < b);
    });
    std::vector<std::vector<std::string>> lines;
    lines.push_back(columns);
    for (size_t i = 0; i < results.size(); ++i) {
        const Json& r = results[i];
        // A result without a target shows "?".
        std::vector<std::string> line{r.value("target", "?")};
        if (!r.value("ok", false)) {
            const Json& e = r["error"];
            line.push_back("failed");
            // A failed row has three cells: the target, "failed", and the code with the message,
            // such as "-3 text". As the row's last cell, the message is neither padded nor
            // stripped of blanks.
            line.push_back((e["code"].is_null() ? std::string() : e["code"].dump() + " ") +
                           e.value("message", ""));
        } else {
            // "exit N" marks a result printed with a status set through setExitStatus.
            line.push_back(r.contains("exit") ? "exit " + r["exit"].dump() : "ok");
            for (size_t c = 2; c < columns.size(); ++c) {
                auto found = std::find_if(rows[i].begin(), rows[i].end(),
                                          [&](const auto& p) { return p.first == columns[c]; });
                // A column this target did not report shows "-". noBlanks keeps every cell a
                // single blank-free field, so "a=1 b=2" becomes "a=1-b=2".
                line.push_back(found == rows[i].end() ? "-" : noBlanks(found->second));
            }
        }
        lines.push_back(line);
    }
    return alignColumns(lines);
}

std::string alignColumns(const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> widths;
    for (const auto& row : rows) {
        // Rows may differ in length, so widths grows to the longest row seen.
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        // Each row's last cell is left out of the widths, so a long error message at the end of a
        // failed row does not widen its column for the others.
        for (size_t c = 0; c + 1 < row.size(); ++c)
            widths[c] = std::max(widths[c], terminalWidth(row[c]));
    }
    std::string text;
    for (const auto& row : rows) {
        std::string out;
        for (size_t c = 0; c < row.size(); ++c) {
            out += row[c];
            if (c + 1 < row.size())
                out += std::string(widths[c] - terminalWidth(row[c]), ' ') + kGap;
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        text += out + "\n";
    }
    return text;
}

}  // namespace lanterra::pjctl::tool
