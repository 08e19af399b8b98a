// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the benchmarks reckon their figures with.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace zoravek::bench {

inline double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The value `fraction` of the way up the sorted values, by nearest rank: 0.5 the median, 1 the
// largest. 0 for no values.
inline double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto last = values.size() - 1;
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(last) + 0.5);
    return values[std::min(at, last)];
}

} // namespace zoravek::bench
