// Any bytes given to the hive parser: no crash, and whatever parses comes back
// unchanged through format and parse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/registry/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto hive = lanterra::reg::parseRegText(text, "HKEY_CURRENT_USER");
    if (!hive) return 0;
    std::string formatted = lanterra::reg::formatRegText(*hive);
    auto again = lanterra::reg::parseRegText(formatted, "HKEY_CURRENT_USER");
    if (!again || !(*again == *hive)) std::abort();
    if (lanterra::reg::formatRegText(*again) != formatted) std::abort();
    return 0;
}
