// The password digest: the MD5 of the projector's random number followed by
// the password, as 32 lower-case hex digits.
#pragma once

#include <string>
#include <string_view>

namespace lanterra::pjlink {

std::string passwordDigest(std::string_view random, std::string_view password);

}  // namespace lanterra::pjlink
