// What every benchmark here quotes: medians of repeated passes, and seconds
// on the steady clock.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace lanterra::bench {

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace lanterra::bench
