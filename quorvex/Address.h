// Network addresses as the caller gives them.
#pragma once

#include <string>

namespace lanterra::pjctl {

// "192.168.001.010" -> "192.168.1.10": a dotted IPv4 address with leading
// zeros would be read as octal or refused by the resolver. Anything that is
// not four dotted numbers 0..255 (or is 256 characters or longer) is returned
// unchanged.
std::string normaliseAddress(const std::string& address);

}  // namespace lanterra::pjctl
