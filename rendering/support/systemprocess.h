// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <optional>

// What the operating system lets this process use.

// The cores this process may run on; 0 where the system does not say.
int coresAllowed();

// What a limit on this process's memory leaves it: RLIMIT_AS less `mapped`, the address space
// the kernel says the process has mapped, or a job object's limit on committed memory less what
// the process has committed. Nothing without such a limit.
std::optional<qint64> limitedMemoryLeft(std::optional<qint64> mapped);

// The physical memory left for new work, where the system tells it other than in proc's
// meminfo.
std::optional<qint64> physicalMemoryAvailable();
