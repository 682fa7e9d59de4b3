// SPDX-License-Identifier: MIT
#include "rendering/support/systemmemory.h"

#include <malloc.h>
#include <windows.h>

void *takePages(std::size_t length)
{
    // Aligned to 64 KiB; Windows gives huge pages only to a privileged process, so the boundary
    // buys nothing here.
    return ::VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void givePagesBack(void *start, std::size_t)
{
    ::VirtualFree(start, 0, MEM_RELEASE);
}

int askForHugePages(void *, std::size_t)
{
    return -1;
}

void letPagesGo(void *start, std::size_t length)
{
    ::VirtualAlloc(start, length, MEM_RESET, PAGE_READWRITE);
}

void keepFreedBuffers()
{
    // The C runtime's heap keeps freed blocks itself and has nothing to tune.
}

void shareOneHeap()
{
    // All threads share the C runtime's one heap already.
}

void trimFreeMemory()
{
    ::_heapmin();
}
