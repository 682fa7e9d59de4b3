// SPDX-License-Identifier: MIT
#include "rendering/support/systemmemory.h"

#include <cstdint>
#include <malloc.h>
#include <sys/mman.h>

// Maps private anonymous memory for large blocks and tunes malloc separately. Once takePages has
// cut the ends, its block is an ordinary mapping, so the functions taking a start and length pass
// them straight to the kernel.
void *takePages(std::size_t length)
{
    // A little more is mapped and the ends cut, so that the pages start on a boundary.
    const std::size_t padded = length + hugePageSize;
    void *mapped =
        ::mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(mapped);
    // Rounds up to the next boundary. For 2 MiB mapped at 3 MiB, 4 MiB are padded, `aligned` is 4
    // MiB, and 1 MiB is cut from each end.
    const std::uintptr_t aligned = (address + hugePageSize - 1) & ~(hugePageSize - 1);
    const std::size_t head = aligned - address;
    if (head > 0)
        ::munmap(mapped, head);
    if (padded - head > length)
        ::munmap(reinterpret_cast<void *>(aligned + length), padded - head - length);
    return reinterpret_cast<void *>(aligned);
}

void givePagesBack(void *start, std::size_t length)
{
    ::munmap(start, length);
}

int askForHugePages(void *start, std::size_t length)
{
    return ::madvise(start, length, MADV_HUGEPAGE);
}

void letPagesGo(void *start, std::size_t length)
{
    ::madvise(start, length, MADV_FREE);
}

void keepFreedBuffers()
{
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

void shareOneHeap()
{
    ::mallopt(M_ARENA_MAX, 1);
}

void trimFreeMemory()
{
    ::malloc_trim(0);
}
