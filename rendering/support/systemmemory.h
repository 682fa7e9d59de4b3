// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

// Memory straight from the operating system, and what its allocator is told.

// The system's page size for memory taken in large blocks.
constexpr std::size_t hugePageSize = std::size_t(2) << 20;

// `length` bytes of fresh, zeroed memory, starting on a hugePageSize boundary where the system
// aligns memory itself; null when none can be had.
void *takePages(std::size_t length);

// Gives back what takePages gave, `length` as asked.
void givePagesBack(void *start, std::size_t length);

// Asks for the pages to be huge ones; nonzero when the system refuses, and then they work as they
// are.
int askForHugePages(void *start, std::size_t length);

// Lets the system take the pages' contents back whenever it needs memory, until written again.
void letPagesGo(void *start, std::size_t length);

// Keeps buffers of a few megabytes that are freed in the allocator for the next ones, instead of
// giving them back to the system; for the whole process.
void keepFreedBuffers();

// Lets all threads share one heap, which trimming can give back, instead of an arena each.
void shareOneHeap();

// Gives what the allocator keeps free back to the system.
void trimFreeMemory();
