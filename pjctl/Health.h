// What the projector's error status and hour meters mean for the people who
// look after it: each item fine, a warning or a fault.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lanterra::pjctl::tool {

class Report;

enum class Severity { Fine, Warning, Fault };

const char* severityName(Severity severity);

struct HealthItem {
    std::string name;  // "lamp", "fan", "temperature" ...
    Severity severity = Severity::Fine;
    std::string detail;  // what is wrong, "" when fine
};

// The twelve bytes of the error status. Each known bit is an item of its
// own; a set bit outside the table is reported as a fault of its byte and
// bit, so that nothing the projector says is lost.
std::vector<HealthItem> readErrorStatus(const std::array<uint8_t, 12>& status);

// PJLink's error status: its six parts (fan, lamp, temperature, cover,
// filter, other), each 0 fine, 1 a warning, 2 a fault.
std::vector<HealthItem> readPjLinkErrors(const int (&parts)[6]);

// The lamp and filter hours from the projector's meters (seconds of use)
// and the lamp's rated life (0: not given).
struct Hours {
    uint32_t lampSeconds = 0;
    uint32_t lampLimitSeconds = 0;
    std::optional<uint32_t> filterSeconds;
};
// The lamp hours item: a warning once less than a tenth of its life is left,
// a fault once it is used up; the remaining hours when the limit is known.
HealthItem lampHoursItem(const Hours& hours, std::optional<double>& remainingHours);

// The worst of the items.
Severity worst(const std::vector<HealthItem>& items);

constexpr uint32_t kSecondsPerHour = 3600;

double hoursOf(uint32_t seconds);
// Hours to a tenth, as they are reported ("1000.5 h").
double roundedHours(double hours);
std::string hoursText(double hours);

// The first of the worst items, or nothing when every item is fine.
const HealthItem* worstItem(const std::vector<HealthItem>& items);

// The end of the health report, the same on every protocol: the filter's
// hours, the worst item, each item as JSON (and as a line when verbose), and
// the fault exit status when an item is a fault.
void reportHealthItems(const Hours& hours, const std::vector<HealthItem>& items, bool verbose,
                       Report& report);

}  // namespace lanterra::pjctl::tool
