/*
 * Lists the host's IPv4 interface addresses by walking the getifaddrs list, skipping entries that
 * are down, have no address or are not IPv4, and converting address and netmask to dotted text. A
 * failed getifaddrs yields an empty list, and an entry without a netmask gets an empty mask.
 */
#include "vistrel/host/HostAdapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace lanterra::vistrel {

std::vector<NetworkAddress> HostNetworkAddresses() {
    std::vector<NetworkAddress> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
        char address[INET_ADDRSTRLEN] = {};
        char mask[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, address,
                    sizeof address);
        if (i->ifa_netmask)
            ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_netmask)->sin_addr, mask,
                        sizeof mask);
        // One entry per up IPv4 address, so an interface with several addresses appears several
        // times.
        out.push_back(NetworkAddress{i->ifa_name ? i->ifa_name : "", address, mask});
    }
    ::freeifaddrs(list);
    return out;
}

}  // namespace lanterra::vistrel
