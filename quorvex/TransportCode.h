// Transport results turned into the library's error codes.
#pragma once

namespace lanterra::pjctl {

int mapTransportCode(int transportCode);

}  // namespace lanterra::pjctl
