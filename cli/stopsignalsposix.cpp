// SPDX-License-Identifier: MIT
#include "cli/stopsignals.h"

#include <csignal>

namespace {

// A signal handler can reach nothing else. Lock-free atomics are safe to set from one.
std::atomic<bool> stopRequested{false};
std::atomic<int> stopSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

struct sigaction previousInterrupt;
struct sigaction previousTerminate;

extern "C" void requestStop(int signal)
{
    int none = 0;
    stopSignal.compare_exchange_strong(none, signal);
    stopRequested.store(true);
}

} // namespace

StopSignals::StopSignals()
{
    stopRequested.store(false);
    stopSignal.store(0);
    struct sigaction action = {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    // Writes and syncs in flight go on: the cards they belong to are finished.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previousInterrupt);
    ::sigaction(SIGTERM, &action, &previousTerminate);
}

StopSignals::~StopSignals()
{
    ::sigaction(SIGINT, &previousInterrupt, nullptr);
    ::sigaction(SIGTERM, &previousTerminate, nullptr);
}

const std::atomic<bool> &StopSignals::requested() const
{
    return stopRequested;
}

int StopSignals::signal() const
{
    return stopSignal.load();
}
