// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <optional>

// What this process may still take, in bytes: the least of the memory its cgroup has left
// (memory.max less memory.current), the address space RLIMIT_AS leaves, and the system's
// MemAvailable. Nothing when none of them is known.
struct MemoryRoom
{
    std::optional<qint64> resident;     // cgroup and MemAvailable
    std::optional<qint64> addressSpace; // RLIMIT_AS
};
MemoryRoom memoryRoom();

// Cards made at once by default: two per core this process may run on, so that a card waiting
// for the disk leaves its core to another, but no more than `room` holds cards of `cardBytes`
// (the card's RGB888 size) each, and at least one.
int defaultJobs(qint64 cardBytes, const MemoryRoom &room);
