// SPDX-License-Identifier: MIT
#include "rendering/support/systemprocess.h"

#include <algorithm>
#include <sched.h>
#include <sys/resource.h>

// Asks the kernel for this process's CPU affinity and address space limit, reporting failures as 0
// or nothing.
int coresAllowed()
{
    cpu_set_t set;
    return ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

std::optional<qint64> limitedMemoryLeft(std::optional<qint64> mapped)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || !mapped)
        return std::nullopt;
    // More may be mapped than a limit lowered later allows, so the result stops at 0.
    return std::max<qint64>(qint64(limit.rlim_cur) - *mapped, 0);
}

std::optional<qint64> physicalMemoryAvailable()
{
    // Linux tells it in /proc/meminfo alone.
    return std::nullopt;
}
