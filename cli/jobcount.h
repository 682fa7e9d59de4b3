// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <optional>

#include <QString>

// What this process may still take, in bytes: the least of the memory its cgroups have left
// (cgroup v2's memory.max less memory.current, v1's memory.limit_in_bytes less
// memory.usage_in_bytes, on its own cgroup and every one above it), the address space RLIMIT_AS
// leaves, and the system's MemAvailable. Nothing when none of them is known.
struct MemoryRoom
{
    std::optional<qint64> resident;     // cgroups and MemAvailable
    std::optional<qint64> addressSpace; // RLIMIT_AS
};

// Where the system tells what memory is left.
struct MemorySources
{
    QString proc = QStringLiteral("/proc");
    QString cgroups = QStringLiteral("/sys/fs/cgroup"); // v2's hierarchy, or v1's controllers
};
MemoryRoom memoryRoom(const MemorySources &sources = {});

// The cores this process may run on, at least one.
int usableCores();

// Cards made at once by default: one per core this process may run on, since a card's file is
// synced with others while the next cards are made rather than keeping its core waiting, but no
// more than `room` holds cards of `cardBytes` (the card's RGB888 size) each, and at least one.
int defaultJobs(qint64 cardBytes, const MemoryRoom &room);
