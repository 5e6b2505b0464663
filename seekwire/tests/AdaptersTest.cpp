// Subnets from the caller's adapter list, broadcast targets and ports.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>

#include "seekwire/Adapters.h"

namespace lanterra::pjsearch {
namespace {

// strncpy pads the rest of each 16-byte field with zeros when the text is shorter, so every text
// passed here ends terminated; the unterminated case is built separately with memset.
void setAddress(SeekwireAddressString& s, const char* address, const char* mask) {
    std::strncpy(s.IpAddress, address, sizeof s.IpAddress);
    std::strncpy(s.IpMask, mask, sizeof s.IpMask);
}

TEST(AdapterList, EveryAddressOfEveryAdapterGivesASubnet) {
    SeekwireAdapterInfo first{}, second{};
    SeekwireAddressString extra{};
    // Two adapters are chained, and the first one's address chain holds a second address, so both
    // levels of linking are walked.
    first.Next = &second;
    setAddress(first.IpAddressList, "192.168.1.20", "255.255.255.0");
    first.IpAddressList.Next = &extra;
    setAddress(extra, "10.1.2.3", "255.255.0.0");
    setAddress(second.IpAddressList, "0.0.0.0", "0.0.0.0");  // not connected: skipped
    auto subnets = subnetsFromList(&first);
    ASSERT_EQ(subnets.size(), 2u);
    auto targets = broadcastTargets(subnets);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(dottedAddress(targets[0]), "192.168.1.255");
    EXPECT_EQ(dottedAddress(targets[1]), "10.1.255.255");
    EXPECT_TRUE(subnetsFromList(nullptr).empty());
}

TEST(AdapterList, DamagedListsAreReadSafely) {
    // A list that points back at itself ends at the adapter limit, and texts
    // filling their whole field (no zero) are refused, not overrun.
    SeekwireAdapterInfo loop{};
    // The adapter's Next points at itself, so walking stops only at kMaxAdapters.
    loop.Next = &loop;
    setAddress(loop.IpAddressList, "127.0.0.1", "255.255.255.255");
    EXPECT_EQ(subnetsFromList(&loop).size(), size_t(kMaxAdapters));
    EXPECT_EQ(broadcastTargets(subnetsFromList(&loop)).size(), 1u);

    SeekwireAdapterInfo full{};
    // All 16 bytes become '1' with no terminating zero, so the address is refused rather than read
    // past its field.
    std::memset(full.IpAddressList.IpAddress, '1', sizeof full.IpAddressList.IpAddress);
    // Ten bytes copy the nine characters of the mask and its terminating zero.
    std::memcpy(full.IpAddressList.IpMask, "255.0.0.0", 10);
    EXPECT_TRUE(subnetsFromList(&full).empty());
}

TEST(AdapterList, AHostMaskTargetsTheAddressItself) {
    auto targets = broadcastTargets({{0x7F000001, 0xFFFFFFFF}, {0x7F000001, 0xFF000000}});
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(dottedAddress(targets[0]), "127.0.0.1");
    EXPECT_EQ(dottedAddress(targets[1]), "127.255.255.255");
}

TEST(SearchPorts, FromTheEnvironmentWhenValid) {
    struct Case {
        const char* value;
        uint16_t expected;
    };
    // Only whole decimal values from 1 to 65535 are taken. Zero, 65536, trailing letters, an empty
    // text and a sign all fall back to 7142.
    const Case cases[] = {{"4000", 4000}, {"0", 7142},  {"65536", 7142}, {"12ab", 7142},
                          {"", 7142},     {"-5", 7142}, {"65535", 65535}};
    for (const Case& c : cases) {
        ::setenv("LANTERRA_SEEKWIRE_UDP_PORT", c.value, 1);
        ::setenv("LANTERRA_SEEKWIRE_TCP_PORT", c.value, 1);
        EXPECT_EQ(searchPort(), c.expected) << c.value;
        EXPECT_EQ(controlPort(), c.expected) << c.value;
    }
    ::unsetenv("LANTERRA_SEEKWIRE_UDP_PORT");
    ::unsetenv("LANTERRA_SEEKWIRE_TCP_PORT");
    // Once the variable is unset, the default search port applies again.
    EXPECT_EQ(searchPort(), SW_SEARCH_PORT);
}

// With the variable set, a handed-over subnet survives only when it lies inside one of the listed
// subnets. Broadcasts follow the handed-over order, not the variable's.
TEST(SearchSubnets, TheEnvironmentLimitsASearchToTheSubnetsItNames) {
    struct Case {
        const char* value;
        std::vector<std::string> broadcasts;
    };
    const Case cases[] = {
        {"127.0.0.1/8", {"127.0.0.1"}},
        {"10.0.0.0/8,127.0.0.1/32", {"127.0.0.1", "10.1.2.255"}},
        {"192.0.2.9/24", {"192.0.2.255"}},
        {"nonsense,127.0.0.1/33,127.0.0.1/x,127.0.0.1/", {}},
        {"", {}},
    };
    const std::vector<Subnet> handedOver{
        {0x7F000001, 0xFFFFFFFF}, {0xC0000202, 0xFFFFFF00}, {0x0A010203, 0xFFFFFF00}};
    // The caller's own setting is saved so that it can be put back at the end.
    const char* before = std::getenv("LANTERRA_SEEKWIRE_SUBNETS");
    const std::string saved = before ? before : "";
    for (const Case& c : cases) {
        ::setenv("LANTERRA_SEEKWIRE_SUBNETS", c.value, 1);
        std::vector<std::string> got;
        for (uint32_t target : broadcastTargets(searchSubnets(handedOver)))
            got.push_back(dottedAddress(target));
        EXPECT_EQ(got, c.broadcasts) << c.value;
    }
    ::unsetenv("LANTERRA_SEEKWIRE_SUBNETS");
    // When the variable is unset, every handed-over subnet is searched. When it is set but empty
    // or malformed, as in the cases above, none is searched.
    EXPECT_EQ(searchSubnets(handedOver).size(), 3u);
    if (before) ::setenv("LANTERRA_SEEKWIRE_SUBNETS", saved.c_str(), 1);
}

}  // namespace
}  // namespace lanterra::pjsearch
