// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>

// Turns SIGINT and SIGTERM into a request to stop while it lives, so that a list can finish the
// cards in flight, leave no temporary file behind and say how far it came. One at a time.
class StopSignals
{
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // Set by the first of the signals.
    const std::atomic<bool> &requested() const;

    // The number of the signal that asked to stop; 0 when none did.
    int signal() const;
};
