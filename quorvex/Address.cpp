#include "quorvex/Address.h"

namespace lanterra::pjctl {

std::string normaliseAddress(const std::string& address) {
    if (address.size() >= 256 || address.empty()) return address;
    int numbers[4];
    int count = 0;
    int value = 0;
    int digits = 0;
    for (size_t i = 0; i <= address.size(); ++i) {
        char c = i < address.size() ? address[i] : '.';
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (++digits > 3 && value > 255) return address;  // bounds long zero runs too
            continue;
        }
        // A fifth group, an empty group as in "1..2.3", or any other character ends the scan.
        if (c != '.' || digits == 0 || value > 255 || count == 4) return address;
        numbers[count++] = value;
        value = 0;
        digits = 0;
    }
    if (count != 4) return address;
    return std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." +
           std::to_string(numbers[2]) + "." + std::to_string(numbers[3]);
}

}  // namespace lanterra::pjctl
