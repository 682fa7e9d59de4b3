// SPDX-License-Identifier: MIT
#include "rendering/support/systemprocess.h"

#include <algorithm>
#include <bitset>
#include <windows.h>

// After windows.h, which it needs.
#include <psapi.h>

// Reads the process's affinity mask, its job object's memory limits and the machine's free
// physical memory, each with one system query whose failure gives 0 or nothing.
int coresAllowed()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system))
        return 0;
    return int(std::bitset<sizeof process * 8>(process).count());
}

std::optional<qint64> limitedMemoryLeft(std::optional<qint64>)
{
    // A job object this process runs in may limit the memory it or the whole job commits.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
    // A null job handle means the job this process runs in; the query fails when there is none.
    if (!::QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job,
                                     nullptr))
        return std::nullopt;
    std::optional<qint64> limit;
    if (job.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_PROCESS_MEMORY)
        limit = qint64(job.ProcessMemoryLimit);
    // The tighter limit wins: 4 GiB per process and 2 GiB per job give 2 GiB. With a job limit
    // alone, value_or compares it with itself.
    if (job.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_JOB_MEMORY)
        limit = std::min<qint64>(limit.value_or(qint64(job.JobMemoryLimit)),
                                 qint64(job.JobMemoryLimit));
    PROCESS_MEMORY_COUNTERS used{};
    // If usage cannot be read, the whole limit is returned.
    if (!limit || !::GetProcessMemoryInfo(::GetCurrentProcess(), &used, sizeof used))
        return limit;
    return std::max<qint64>(*limit - qint64(used.PagefileUsage), 0);
}

std::optional<qint64> physicalMemoryAvailable()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status))
        return std::nullopt;
    return qint64(status.ullAvailPhys);
}
