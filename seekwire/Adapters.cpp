/*
 * Finds the IPv4 subnets a search should cover and the addresses to broadcast to. Subnets come
 * from a caller's linked adapter list or from the host's up interfaces, held in host byte order.
 * searchSubnets may narrow them through an environment variable, and broadcastTargets turns each
 * into its broadcast address. Ports and a search time can also be set from the environment,
 * falling back to defaults on any malformed value.
 */
#include "seekwire/Adapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace lanterra::pjsearch {

namespace {

template <size_t N>
std::string boundedText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

uint16_t portFromEnvironment(const char* name, uint16_t fallback) {
    const char* text = std::getenv(name);
    // Requiring a leading digit rejects signs and spaces that strtoul would otherwise accept, such
    // as "-1" or " 80".
    if (text == nullptr || *text < '0' || *text > '9') return fallback;
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    // Trailing text, 0 and values above 65535 fall back. "8080" gives 8080, while "8080x" and
    // "70000" give the fallback.
    if (*end != '\0' || value == 0 || value > 65535) return fallback;
    return uint16_t(value);
}

}  // namespace

bool parseDotted(const std::string& text, uint32_t& address) {
    in_addr parsed{};
    if (::inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
    address = ntohl(parsed.s_addr);
    return true;
}

std::string dottedAddress(uint32_t address) {
    in_addr a{htonl(address)};
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

sockaddr_in socketAddress(uint32_t address, uint16_t port) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(address);
    return at;
}

std::vector<Subnet> subnetsFromList(const SeekwireAdapterInfo* list) {
    std::vector<Subnet> subnets;
    int adapters = 0;
    // Both walks stop at their caps, kMaxAdapters and kMaxAddressesPerAdapter. Each adapter's
    // first address is its embedded IpAddressList node.
    for (const SeekwireAdapterInfo* a = list; a != nullptr && adapters < kMaxAdapters;
         a = a->Next, ++adapters) {
        int addresses = 0;
        for (const SeekwireAddressString* s = &a->IpAddressList;
             s != nullptr && addresses < kMaxAddressesPerAdapter; s = s->Next, ++addresses) {
            Subnet subnet;
            // An entry whose address or mask does not parse, or whose address is 0, is skipped
            // without ending the walk.
            if (!parseDotted(boundedText(s->IpAddress), subnet.address) ||
                !parseDotted(boundedText(s->IpMask), subnet.mask) || subnet.address == 0)
                continue;
            subnets.push_back(subnet);
        }
    }
    return subnets;
}

std::vector<Subnet> hostSubnets() {
    std::vector<Subnet> subnets;
    ifaddrs* all = nullptr;
    if (::getifaddrs(&all) != 0) return subnets;
    for (ifaddrs* i = all; i != nullptr; i = i->ifa_next) {
        // Only interfaces that are up and carry an IPv4 address count. Without a netmask the
        // Subnet keeps its default mask.
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP))
            continue;
        Subnet subnet;
        subnet.address = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        if (i->ifa_netmask != nullptr)
            subnet.mask =
                ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
        subnets.push_back(subnet);
    }
    ::freeifaddrs(all);
    return subnets;
}

std::vector<Subnet> subnetsFromText(const std::string& text) {
    std::vector<Subnet> subnets;
    size_t start = 0;
    // Using <= lets the text after the last comma, or an empty string, still be read as an item.
    // An item that fails to parse is dropped.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        size_t slash = item.find('/');
        Subnet subnet;
        char* rest = nullptr;
        // A bare address is taken as /32. With no slash, substr(0, npos) below is the whole item.
        std::string bitsText = slash == std::string::npos ? "32" : item.substr(slash + 1);
        unsigned long bits = std::strtoul(bitsText.c_str(), &rest, 10);
        if (parseDotted(item.substr(0, slash), subnet.address) && !bitsText.empty() &&
            *rest == '\0' && bits <= 32) {
            // A shift by 32 is undefined for a 32-bit value, hence the 0 case. /8 gives
            // 0xFF000000, and /0 matches any address.
            subnet.mask = bits == 0 ? 0 : ~uint32_t(0) << (32 - bits);
            subnets.push_back(subnet);
        }
        start = end + 1;
    }
    return subnets;
}

std::vector<Subnet> searchSubnets(const std::vector<Subnet>& handedOver) {
    // An empty handed-over list means the host's own interfaces are used.
    std::vector<Subnet> subnets = handedOver.empty() ? hostSubnets() : handedOver;
    const char* limit = std::getenv("LANTERRA_SEEKWIRE_SUBNETS");
    if (limit == nullptr) return subnets;
    const std::vector<Subnet> allowed = subnetsFromText(limit);
    std::erase_if(subnets, [&](const Subnet& s) {
        return std::none_of(allowed.begin(), allowed.end(), [&](const Subnet& a) {
            return (s.address & a.mask) == (a.address & a.mask);
        });
    });
    return subnets;
}

std::vector<uint32_t> broadcastTargets(const std::vector<Subnet>& subnets) {
    std::vector<uint32_t> targets;
    for (const Subnet& s : subnets) {
        uint32_t target = s.address | ~s.mask;
        if (std::find(targets.begin(), targets.end(), target) == targets.end())
            targets.push_back(target);
    }
    return targets;
}

std::chrono::milliseconds searchTimeFromEnvironment(const char* name,
                                                    std::chrono::milliseconds fallback) {
    constexpr unsigned long kLongestMs = 60000;
    const char* text = std::getenv(name);
    if (text == nullptr || *text < '0' || *text > '9') return fallback;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    // The same rules apply as for the ports, with a range of 1 to 60000 ms.
    if (*end != '\0' || value == 0 || value > kLongestMs) return fallback;
    return std::chrono::milliseconds(value);
}

// The variable overrides the port only when it holds a valid port. Otherwise SW_SEARCH_PORT or
// SW_CONTROL_PORT is used.
uint16_t searchPort() {
    return portFromEnvironment("LANTERRA_SEEKWIRE_UDP_PORT", SW_SEARCH_PORT);
}
uint16_t controlPort() {
    return portFromEnvironment("LANTERRA_SEEKWIRE_TCP_PORT", SW_CONTROL_PORT);
}

}  // namespace lanterra::pjsearch
