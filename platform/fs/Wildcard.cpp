#include <vector>

#include "platform/fs/FileSystem.h"
#include "platform/fs/PathMap.h"

namespace lanterra::fs {

// Follows the rules the Windows file finder applies to a pattern:
//  - '*' followed by '.' never runs past the last '.' of the name, so "*.jpg"
//    does not match "a.jpg.bak" and "*." matches only names without a dot;
//  - a '.' followed only by wildcards (or nothing) also matches the end of the
//    name, which is why "*.*" matches "README" and "~PVT*.*" matches "~PVT0001";
//  - '?' takes one character, but not a '.', and a run of '?' may stop early at
//    a '.' or at the end ("file??.txt" matches "file1.txt").
bool wildcardMatch(std::string_view pattern, std::string_view name) {
    const size_t patternSize = pattern.size();
    const size_t nameSize = name.size();
    const size_t lastDot = name.rfind('.');
    // memo[p * (nameSize + 1) + n]: 0 unknown, 1 no match, 2 match.
    std::vector<unsigned char> memo((patternSize + 1) * (nameSize + 1), 0);

    auto onlyWildcardsFrom = [&](size_t p) {
        for (; p < patternSize; ++p) {
            if (pattern[p] != '*' && pattern[p] != '?') return false;
        }
        return true;
    };

    auto match = [&](auto& self, size_t p, size_t n) -> bool {
        unsigned char& known = memo[p * (nameSize + 1) + n];
        if (known) return known == 2;
        bool result = false;
        if (p == patternSize) {
            result = n == nameSize;
        } else {
            const char c = pattern[p];
            if (c == '*') {
                size_t limit = nameSize;
                const bool beforeDot = p + 1 < patternSize && pattern[p + 1] == '.';
                if (beforeDot && lastDot != std::string_view::npos && lastDot >= n) limit = lastDot;
                for (size_t k = n; k <= limit && !result; ++k) result = self(self, p + 1, k);
            } else if (c == '?') {
                if (n < nameSize && name[n] != '.') result = self(self, p + 1, n + 1);
                if (!result && (n == nameSize || name[n] == '.')) {
                    size_t afterRun = p;
                    while (afterRun < patternSize && pattern[afterRun] == '?') ++afterRun;
                    result = self(self, afterRun, n);
                }
            } else if (c == '.') {
                if (n < nameSize && name[n] == '.') result = self(self, p + 1, n + 1);
                if (!result && n == nameSize) result = onlyWildcardsFrom(p + 1);
            } else {
                result =
                    n < nameSize && foldCase(name[n]) == foldCase(c) && self(self, p + 1, n + 1);
            }
        }
        known = result ? 2 : 1;
        return result;
    };
    return match(match, 0, 0);
}

}  // namespace lanterra::fs
