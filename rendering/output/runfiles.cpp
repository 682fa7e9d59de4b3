// SPDX-License-Identifier: MIT
#include "rendering/output/runfiles.h"

namespace {

// Three entries a file, at least, so that probes stay short with every file written twice.
std::size_t slotCount(std::size_t files)
{
    // Doubling from 16 keeps the count a power of two, so that `count - 1` works as a bit mask: 5
    // files need 15 slots and get 16, 10 need 30 and get 32.
    std::size_t count = 16;
    while (count < 3 * files)
        count *= 2;
    return count;
}

std::size_t slotOf(std::uint64_t inode, std::size_t mask)
{
    // Inodes are often consecutive: spread them.
    return std::size_t((inode * 0x9E3779B97F4A7C15ull) >> 17) & mask;
}

} // namespace

// `mask` is declared before `entries`, whose size is taken from it. make_unique value-initializes
// the array, so every slot starts at 0, which is free.
RunFiles::RunFiles(std::size_t files, const timespec &runStart)
    : startNs(nanosecondsOf(runStart)), mask(slotCount(files) - 1),
      entries(std::make_unique<std::atomic<std::uint64_t>[]>(mask + 1))
{}

bool RunFiles::add(std::uint64_t inode)
{
    if (inode == 0)
        return false;
    for (std::size_t probe = 0, slot = slotOf(inode, mask); probe <= mask;
         ++probe, slot = (slot + 1) & mask) {
        std::uint64_t held = entries[slot].load(std::memory_order_acquire);
        // A failed exchange puts the slot's present value into `held`, so the check below also
        // sees an inode another thread has just stored: two threads adding one inode share a slot.
        if (held == 0 &&
            entries[slot].compare_exchange_strong(held, inode, std::memory_order_acq_rel))
            return true;
        if (held == inode)
            return true;
    }
    return false;
}

bool RunFiles::holds(std::uint64_t inode) const
{
    for (std::size_t probe = 0, slot = slotOf(inode, mask); probe <= mask;
         ++probe, slot = (slot + 1) & mask) {
        const std::uint64_t held = entries[slot].load(std::memory_order_acquire);
        if (held == inode)
            return inode != 0;
        // Slots are never emptied again, so a free one ends the chain that add() would have
        // followed.
        if (held == 0)
            return false;
    }
    return false;
}

bool RunFiles::mayHold(const FileStatus &there) const
{
    return holds(there.inode) || (there.kind == FileKind::Regular && there.modifiedNs >= startNs);
}
