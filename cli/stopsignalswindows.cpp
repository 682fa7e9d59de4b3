// SPDX-License-Identifier: MIT
#include "cli/stopsignals.h"

#include <csignal>
#include <windows.h>

namespace {

// The console calls the handler on a thread of its own; lock-free atomics are safe to set there.
std::atomic<bool> stopRequested{false};
std::atomic<int> stopSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

BOOL WINAPI requestStop(DWORD event)
{
    // Ctrl+C as SIGINT; Ctrl+Break and the console's closing as SIGTERM.
    int signal = 0;
    switch (event) {
    case CTRL_C_EVENT:
        signal = SIGINT;
        break;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        signal = SIGTERM;
        break;
    default:
        return FALSE;
    }
    int none = 0;
    stopSignal.compare_exchange_strong(none, signal);
    stopRequested.store(true);
    return TRUE;
}

} // namespace

StopSignals::StopSignals()
{
    stopRequested.store(false);
    stopSignal.store(0);
    ::SetConsoleCtrlHandler(requestStop, TRUE);
}

StopSignals::~StopSignals()
{
    ::SetConsoleCtrlHandler(requestStop, FALSE);
}

const std::atomic<bool> &StopSignals::requested() const
{
    return stopRequested;
}

int StopSignals::signal() const
{
    return stopSignal.load();
}
