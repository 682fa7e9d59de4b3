// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/systemfile.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>

// The files a run of cards has put into its folder, so that a card never replaces another card of
// the same run, as it would where the folder's file system takes two names as one. Known by their
// inode numbers and, where a file system numbers a file anew for each name it is looked up by
// (FUSE), by having changed since the run began. Sized once for the run's cards; every thread may
// add and ask at once.
class RunFiles
{
public:
    // Room for `files` files, each of which may be written twice: 24 to 48 bytes a file.
    RunFiles(std::size_t files, const timespec &runStart);

    // Remembers the file with `inode`; false when no room is left, so that it is not guarded.
    bool add(std::uint64_t inode);

    bool holds(std::uint64_t inode) const;

    // Whether the file `there` describes may be one of the run's.
    bool mayHold(const FileStatus &there) const;

private:
    qint64 startNs;
    // Open addressing with linear probing: 0 marks a free slot, as no file has inode 0.
    std::size_t mask;
    std::unique_ptr<std::atomic<std::uint64_t>[]> entries;
};
