// The projector's error bits and hours as fine, warning or fault items.
#include <gtest/gtest.h>

#include "pjctl/Health.h"

namespace lanterra::pjctl::tool {
namespace {

// Returns a pointer into items, so it is valid only while that vector lives; a name that is not
// there gives nullptr, which the callers check with ASSERT_NE before they dereference it.
const HealthItem* find(const std::vector<HealthItem>& items, const std::string& name) {
    for (const auto& i : items)
        if (i.name == name) return &i;
    return nullptr;
}

// Each case sets exactly one bit in an otherwise clear 12-byte status. It expects the named item
// at that severity, with a non-empty detail. worst() of the whole list must equal that severity,
// which holds only if every other item stays fine.
TEST(Health, ErrorBitsBecomeNamedItems) {
    const struct {
        int byte, bit;
        const char* item;
        Severity severity;
    } cases[] = {
        {0, 0, "cover", Severity::Fault},
        {0, 1, "temperature", Severity::Fault},
        {0, 3, "fan", Severity::Fault},
        {0, 6, "lamp", Severity::Fault},
        {0, 7, "lamp", Severity::Warning},
        {2, 1, "filter", Severity::Warning},
        {2, 4, "temperature", Severity::Warning},
        // A bit without a name is kept, as a fault of its own.
        {11, 7, "error 11.7", Severity::Fault},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // A fresh zeroed array for each case, so the bit of one case never carries into the next.
        std::array<uint8_t, 12> status{};
        // For the case {2, 4} this gives status[2] = 0x10, and for {0, 7} it gives status[0] =
        // 0x80.
        status[size_t(c.byte)] = uint8_t(1u << c.bit);
        const auto items = readErrorStatus(status);
        const HealthItem* item = find(items, c.item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->severity, c.severity);
        EXPECT_FALSE(item->detail.empty());
        EXPECT_EQ(worst(items), c.severity);
    }
}

TEST(Health, AClearStatusIsFineAndTwoBitsOfOneItemTakeTheWorse) {
    // An all-clear status still yields an item for each named part, so a caller can list every
    // part as fine and not just the failing ones.
    const auto clear = readErrorStatus({});
    EXPECT_EQ(worst(clear), Severity::Fine);
    for (const char* name : {"lamp", "fan", "temperature", "cover", "filter"})
        EXPECT_NE(find(clear, name), nullptr) << name;

    std::array<uint8_t, 12> both{};
    // Two bits of byte 0 map to one lamp item. That item takes the worse severity, Fault, and its
    // detail joins both texts with "; ".
    both[0] = 0x80 | 0x40;  // due for replacement and not lighting
    const auto items = readErrorStatus(both);
    const HealthItem* lamp = find(items, "lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->severity, Severity::Fault);
    EXPECT_NE(lamp->detail.find("; "), std::string::npos);
}

// The counts are seconds: remaining hours = (limit - used) / 3600. For 3600000 of 7200000 that is
// 3600000 / 3600 = 1000 h. For 6600000 it is 600000 / 3600 ≈ 166.67 h, the 1000.0 / 6 of the
// table.
TEST(Health, LampHoursAgainstTheRatedLife) {
    const struct {
        uint32_t used, limit;
        Severity severity;
        std::optional<double> remaining;
    } cases[] = {
        {3600000, 7200000, Severity::Fine, 1000.0},
        {6600000, 7200000, Severity::Warning, 1000.0 / 6},
        {7200000, 7200000, Severity::Fault, 0.0},
        {9000000, 7200000, Severity::Fault, 0.0},    // past the life: none left, not negative
        {3600000, 0, Severity::Fine, std::nullopt},  // no rated life given
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.used);
        std::optional<double> remaining;
        // remaining is an out-parameter. A limit of 0 leaves it empty, and the third field of the
        // usage is given as nullopt in every case.
        const HealthItem item = lampHoursItem({c.used, c.limit, std::nullopt}, remaining);
        EXPECT_EQ(item.severity, c.severity);
        // ASSERT before the dereference below, so an empty result where a value is expected stops
        // this case instead of reading an empty optional.
        ASSERT_EQ(remaining.has_value(), c.remaining.has_value());
        if (remaining) {
            EXPECT_NEAR(*remaining, *c.remaining, 0.01);
        }
    }
}

}  // namespace
}  // namespace lanterra::pjctl::tool
