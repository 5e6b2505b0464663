// Feeds arbitrary text as the image utility's settings file: whatever another
// program left there must read into the tuning values without running past the
// text.
#include <cstdint>
#include <string_view>

#include "vistrel/PathsAndSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    lanterra::vistrel::CommSettings comm;
    lanterra::vistrel::ReadTuningValues(text, comm);
    return 0;
}
