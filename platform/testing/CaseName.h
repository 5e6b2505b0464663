// Names for the cases of a parameterised test. Without a name of its own a
// case is listed by the bytes of its parameter (padding and pointers
// included), which differ from build to build and say nothing.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace lanterra::sandbox {

// The case's place in its table, then the letters and digits of text with
// each run of anything else as one "_": "3_DEMO0001_JPG". The place keeps
// two cases with alike texts apart.
inline std::string caseName(size_t index, std::string_view text) {
    std::string name = std::to_string(index);
    bool gap = true;
    for (unsigned char c : text) {
        if (std::isalnum(c) && c < 0x80) {
            if (gap) name += '_';
            name += char(c);
            gap = false;
        } else {
            gap = true;
        }
    }
    return name;
}

// A signed number as a name can hold it: "Minus3" for -3.
inline std::string signedName(long number) {
    return number < 0 ? "Minus" + std::to_string(-number) : std::to_string(number);
}

}  // namespace lanterra::sandbox
