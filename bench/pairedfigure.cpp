// SPDX-License-Identifier: MIT
#include "bench/pairedfigure.h"

#include <algorithm>

// Sorts its own copy of the figures and picks from the middle: single numbers by value, pairs by
// ratio.
std::optional<double> median(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::optional<Paired> medianPair(std::vector<Paired> pairs)
{
    if (pairs.empty())
        return std::nullopt;
    std::sort(pairs.begin(), pairs.end(), [](const Paired &a, const Paired &b) {
        return a.value / a.floor < b.value / b.floor;
    });
    // For four pairs this is index 1, a pair that was measured, not a blend.
    return pairs[(pairs.size() - 1) / 2];
}
