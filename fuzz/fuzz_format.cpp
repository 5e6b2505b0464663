// Feeds arbitrary bytes to the catalogue's text routines. Input layout: the first
// byte is the has-arguments value (signed), the rest is split at NUL bytes into the
// template followed by up to twelve arguments; the first argument doubles as the
// value for the marker replacement and its first eight bytes as an id/offset pair.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "pictavo/Resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int hasArguments = static_cast<int8_t>(data[0]);
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() < 13) {
        const size_t end = rest.find('\0', start);
        parts.emplace_back(
            rest.substr(start, end == std::string_view::npos ? rest.npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    const std::string& text = parts.front();
    const std::vector<std::string> arguments(parts.begin() + 1, parts.end());
    const std::string value = arguments.empty() ? std::string() : arguments.front();

    const std::string formatted = lanterra::pictavo::Format(text, hasArguments, arguments);
    if (text.find_first_of("\\%") == std::string::npos && formatted != text) std::abort();

    const std::string replaced = lanterra::pictavo::ReplaceMarker(text, value);
    if (text.find("[@]") == std::string::npos && replaced != text) std::abort();

    if (value.size() >= 8) {
        int32_t id = 0;
        int32_t offset = 0;
        std::memcpy(&id, value.data(), sizeof id);
        std::memcpy(&offset, value.data() + 4, sizeof offset);
        (void)lanterra::pictavo::GetText(id, offset);
    }
    return 0;
}
