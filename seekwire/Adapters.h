// Where a search sends its datagrams: one directed broadcast per subnet of
// the adapter list the caller hands over, or of the host's own adapters.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "seekwire/include/seekwire.h"

namespace lanterra::pjsearch {

// IPv4, host byte order.
struct Subnet {
    uint32_t address = 0;
    uint32_t mask = 0;
};

// The subnets of a caller's adapter list. The list is caller memory of
// unknown quality: at most kMaxAdapters adapters and kMaxAddressesPerAdapter
// addresses each are read (a list that loops ends there), texts are read
// within their fields only, and addresses that do not parse are skipped.
constexpr int kMaxAdapters = 64;
constexpr int kMaxAddressesPerAdapter = 16;
std::vector<Subnet> subnetsFromList(const SeekwireAdapterInfo* list);

// The host's IPv4 subnets that are up (getifaddrs), loopback included.
std::vector<Subnet> hostSubnets();

// The subnets a search asks: the caller's, else the host's own, less those
// outside $LANTERRA_SEEKWIRE_SUBNETS when it is set (comma-separated
// "a.b.c.d/bits", e.g. "127.0.0.1/8", so tests and demos keep every datagram
// on this machine whatever adapters it has).
std::vector<Subnet> subnetsFromText(const std::string& text);
std::vector<Subnet> searchSubnets(const std::vector<Subnet>& handedOver);

// The directed broadcast address of a subnet (the address itself for /32),
// without duplicates, in the order given.
std::vector<uint32_t> broadcastTargets(const std::vector<Subnet>& subnets);

// UDP port of the queries and TCP port of direct probes:
// $LANTERRA_SEEKWIRE_UDP_PORT / $LANTERRA_SEEKWIRE_TCP_PORT when they hold a
// port number 1..65535, else 7142.
uint16_t searchPort();
uint16_t controlPort();

// $LANTERRA_SEEKWIRE_LISTEN_MS: how long a search takes answers, and
// $LANTERRA_SEEKWIRE_LIMIT_MS: how long it may take in all (a caller with a
// time limit of its own, such as pjctl, fits the search into it). Unset or
// not a number of 1...60000: the fallback.
std::chrono::milliseconds searchTimeFromEnvironment(const char* name,
                                                    std::chrono::milliseconds fallback);

std::string dottedAddress(uint32_t address);  // host byte order
bool parseDotted(const std::string& text, uint32_t& address);
// An IPv4 socket address; address and port in host byte order.
sockaddr_in socketAddress(uint32_t address, uint16_t port);

}  // namespace lanterra::pjsearch
