// The host's network adapters (GetAdaptersInfo on this platform): kept apart
// from the add-in's logic because it is made of the system's network calls.
#pragma once

#include <vector>

#include "vistrel/ConnectSelect.h"

namespace lanterra::vistrel {

// Every IPv4 address of every adapter that is up, loopback included (a
// projector simulator listens there).
std::vector<NetworkAddress> HostNetworkAddresses();

}  // namespace lanterra::vistrel
