// A short stable name for a long text (a folder, a window title): 64-bit
// FNV-1a in 16 hex digits. For names that must not collide by accident, not
// for secrets.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace lanterra::fs {

inline uint64_t fnv1a(std::string_view text) {
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

inline std::string hex16(uint64_t value) {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(value));
    return buffer;
}

inline std::string nameHash(std::string_view text) {
    return hex16(fnv1a(text));
}

}  // namespace lanterra::fs
