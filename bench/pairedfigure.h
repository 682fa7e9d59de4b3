// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

// A figure and its floor, measured one right after the other, so that whatever the machine is
// doing for a while weighs on both.
struct Paired
{
    double value;
    double floor;
};

// The middle of `values`, the mean of the two middle ones for an even count; nothing when empty.
std::optional<double> median(std::vector<double> values);

// The pair with the middle ratio, the lower of the two middle ones for an even count; nothing
// when empty.
std::optional<Paired> medianPair(std::vector<Paired> pairs);
