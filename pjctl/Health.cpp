/*
 * Turns projector status into a list of named health items, each with a severity, and reports
 * them. The items come from PJLink's six error digits, from a 12-byte error-status bitmap read
 * through kBits and from a lamp-hours item based on the rated life. worst and worstItem compare
 * severities by their enum order, with Fine as the starting value. reportHealthItems writes the
 * JSON values, a filter line and a summary line, and sets the exit status on a fault.
 */
#include "pjctl/Health.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pjctl/ExitCodes.h"
#include "pjctl/Report.h"

namespace lanterra::pjctl::tool {

namespace {

// A share of 10 means a tenth: with a 20000 h limit, less than 2000 h left is a warning.
constexpr uint32_t kLampWarningShare = 10;  // a warning below 1/10 of the life left

// One status bit: byte indexes the status array, and bit (0...7) picks a bit within that byte.
struct Bit {
    int byte;
    int bit;
    const char* name;
    Severity severity;
    const char* detail;
};

// Where the projector reports each condition. Items sharing a name (two
// temperature bits) each add their own line.
constexpr Bit kBits[] = {
    {0, 0, "cover", Severity::Fault, "the lamp cover is open"},
    {0, 1, "temperature", Severity::Fault, "the projector is too hot and shut down"},
    {0, 3, "fan", Severity::Fault, "a fan has stopped"},
    {0, 5, "power", Severity::Fault, "the power supply failed"},
    {0, 6, "lamp", Severity::Fault, "the lamp does not light"},
    {0, 7, "lamp", Severity::Warning, "the lamp is due for replacement"},
    {1, 0, "lamp", Severity::Fault, "the lamp is past its life and was switched off"},
    {1, 1, "formatter", Severity::Fault, "the picture processor failed"},
    {1, 2, "lamp 2", Severity::Fault, "the second lamp does not light"},
    {2, 1, "filter", Severity::Warning, "the filter needs cleaning"},
    {2, 4, "temperature", Severity::Warning, "the temperature is high"},
};

// Used to report the set bits that kBits does not name.
bool isKnown(int byte, int bit) {
    return std::any_of(std::begin(kBits), std::end(kBits),
                       [&](const Bit& b) { return b.byte == byte && b.bit == bit; });
}

}  // namespace

const char* severityName(Severity severity) {
    switch (severity) {
        case Severity::Fine:
            return "fine";
        case Severity::Warning:
            return "warning";
        case Severity::Fault:
            return "fault";
    }
    // Reached only for a value outside the enumerators, which is taken as a fault.
    return "fault";
}

double hoursOf(uint32_t seconds) {
    return seconds / double(kSecondsPerHour);
}

double roundedHours(double hours) {
    // Rounds to one decimal: 12.345 h gives 12.3.
    return std::round(hours * 10) / 10;
}

std::string hoursText(double hours) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f h", hours);
    return text;
}

// parts follow kParts order: fan, lamp, temperature, cover, filter, other.
std::vector<HealthItem> readPjLinkErrors(const int (&parts)[6]) {
    static constexpr struct {
        const char* name;
        const char* warning;
        const char* fault;
    } kParts[] = {
        {"fan", "the fan reports a warning", "a fan has failed"},
        {"lamp", "the lamp reports a warning", "the lamp has failed"},
        {"temperature", "the temperature is high", "the projector is too hot"},
        {"cover", "the cover reports a warning", "the cover is open"},
        {"filter", "the filter needs attention", "the filter has failed"},
        {"other", "the projector reports a warning", "the projector reports an error"},
    };
    std::vector<HealthItem> items;
    for (size_t i = 0; i < std::size(kParts); ++i) {
        const int state = parts[i];
        // A digit outside 0...2 is taken as a fault: nothing the projector
        // says is lost as fine.
        const Severity severity = state == 0   ? Severity::Fine
                                  : state == 1 ? Severity::Warning
                                               : Severity::Fault;
        // A fine item gets an empty detail.
        items.push_back({kParts[i].name, severity,
                         severity == Severity::Fine      ? ""
                         : severity == Severity::Warning ? kParts[i].warning
                                                         : kParts[i].fault});
    }
    return items;
}

std::vector<HealthItem> readErrorStatus(const std::array<uint8_t, 12>& status) {
    std::vector<HealthItem> items;
    // Each named condition once: fine unless one of its bits is set.
    for (const Bit& b : kBits) {
        // Finding by name merges kBits entries: lamp, for example, gathers bits 0.6, 0.7 and 1.0,
        // keeps the worst severity and joins the details with "; ".
        auto same = std::find_if(items.begin(), items.end(),
                                 [&](const HealthItem& i) { return i.name == b.name; });
        if (same == items.end()) {
            items.push_back({b.name, Severity::Fine, ""});
            // push_back may reallocate, so the iterator is taken afresh from the end.
            same = items.end() - 1;
        }
        if (!(status[size_t(b.byte)] & (1u << b.bit))) continue;
        if (b.severity > same->severity) same->severity = b.severity;
        same->detail += (same->detail.empty() ? "" : "; ") + std::string(b.detail);
    }
    // Then each set bit that kBits does not name adds a fault of its own, such as byte 3 bit 2 as
    // "error 3.2".
    for (int byte = 0; byte < int(status.size()); ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            if (!(status[size_t(byte)] & (1u << bit)) || isKnown(byte, bit)) continue;
            items.push_back({"error " + std::to_string(byte) + "." + std::to_string(bit),
                             Severity::Fault, "an error the projector reports without a name"});
        }
    }
    return items;
}

HealthItem lampHoursItem(const Hours& hours, std::optional<double>& remainingHours) {
    HealthItem item{"lamp hours", Severity::Fine, ""};
    remainingHours.reset();
    // A limit of 0 means no rated life is known, so the item stays fine and remainingHours stays
    // empty.
    if (hours.lampLimitSeconds == 0) return item;
    // Clamping at 0 keeps the unsigned subtraction from wrapping when the lamp is past its limit.
    const uint32_t left = hours.lampSeconds >= hours.lampLimitSeconds
                              ? 0
                              : hours.lampLimitSeconds - hours.lampSeconds;
    remainingHours = hoursOf(left);
    if (left == 0) {
        item.severity = Severity::Fault;
        item.detail = "the lamp's rated life is used up";
    } else if (left < hours.lampLimitSeconds / kLampWarningShare) {
        item.severity = Severity::Warning;
        item.detail = "less than a tenth of the lamp's rated life is left";
    }
    return item;
}

Severity worst(const std::vector<HealthItem>& items) {
    Severity w = Severity::Fine;
    for (const auto& i : items) w = std::max(w, i.severity);
    return w;
}

// The strict comparison keeps the first item of the highest severity; the result is null when
// every item is fine.
const HealthItem* worstItem(const std::vector<HealthItem>& items) {
    const HealthItem* found = nullptr;
    for (const auto& item : items)
        if (item.severity != Severity::Fine && (!found || item.severity > found->severity))
            found = &item;
    return found;
}

namespace {

std::string itemText(const HealthItem& item) {
    return item.name + ": " + severityName(item.severity) +
           (item.detail.empty() ? "" : " (" + item.detail + ")");
}

}  // namespace

void reportHealthItems(const Hours& hours, const std::vector<HealthItem>& items, bool verbose,
                       Report& report) {
    using Json = nlohmann::ordered_json;
    Json& v = report.values();
    // Null when the filter time is unknown, otherwise the hours rounded to one decimal.
    v["filter_hours"] =
        hours.filterSeconds ? Json(roundedHours(hoursOf(*hours.filterSeconds))) : Json();
    report.line("filter: " + (hours.filterSeconds
                                  ? hoursText(hoursOf(*hours.filterSeconds)) + " used"
                                  : std::string("unknown")));
    // A summary tells the worst item and how many more are not fine, so
    // that a building's check reads one projector to a line.
    const HealthItem* top = worstItem(items);
    v["worst"] = top ? Json(top->name) : Json();
    if (top) {
        // others counts every item that is not fine except the one shown, so a fault and two
        // warnings print "; 2 more not fine".
        const auto others = std::count_if(items.begin(), items.end(), [&](const HealthItem& i) {
            return i.severity != Severity::Fine && &i != top;
        });
        report.line("worst: " + itemText(*top) +
                    (others ? "; " + std::to_string(others) + " more not fine (--verbose)" : ""));
    }
    Json list = Json::array();
    for (const auto& item : items) {
        list.push_back(
            {{"item", item.name}, {"state", severityName(item.severity)}, {"detail", item.detail}});
        // Every item goes into the JSON; the text lists them only with verbose.
        if (verbose) report.line("  " + itemText(item));
    }
    v["items"] = list;
    // Only a fault sets an exit status here; warnings leave it as it was.
    if (worst(items) == Severity::Fault) report.setExitStatus(kExitFault);
}

}  // namespace lanterra::pjctl::tool
