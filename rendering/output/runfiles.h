// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// The files a run of cards has put into its folder, known by their inode numbers, so that a card
// never replaces another card of the same run, as it would where the folder's file system takes
// two names as one. Sized once for the run's cards; every thread may add and ask at once.
class RunFiles
{
public:
    // Room for `files` files, each of which may be written twice: 24 to 48 bytes a file.
    explicit RunFiles(std::size_t files);

    // Remembers the file with `inode`; false when no room is left, so that it is not guarded.
    bool add(std::uint64_t inode);

    bool holds(std::uint64_t inode) const;

private:
    // Open addressing with linear probing: 0 marks a free slot, as no file has inode 0.
    std::size_t mask;
    std::unique_ptr<std::atomic<std::uint64_t>[]> entries;
};
