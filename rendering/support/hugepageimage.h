// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

#include <cstddef>
#include <memory>

// Full-size pictures and cards live in memory mapped on 2 MiB boundaries and advised for
// transparent huge pages: a fresh 100 MB picture then faults in fifty pages instead of twenty-five
// thousand. Where the kernel refuses the advice the memory is used as it is. Less than 4 MiB
// lives in ordinary memory.

// An uninitialised picture of that size and format in such memory, freed with its last QImage;
// null when the memory cannot be had. The memory last freed is kept, reclaimable by the kernel,
// for the next picture that fits it.
QImage hugePageImage(int width, int height, QImage::Format format);

// Gives `to` the resolution and text of `from`: what a picture made from another carries besides
// its pixels.
void copyPictureMetadata(const QImage &from, QImage &to);

struct HugePageRelease
{
    bool mapped = true;
    void operator()(uchar *start) const;
};
using HugePageBytes = std::unique_ptr<uchar[], HugePageRelease>;

// `length` uninitialised bytes in such memory; null when they cannot be had.
HugePageBytes hugePageBytes(std::size_t length);

// Whether `image` holds its pixels alone in memory that hugePageImage made.
bool ownsHugePages(const QImage &image);

// Converts an RGB32 picture that owns its huge pages to RGB888 in the same memory; false, with
// the picture untouched, for any other.
bool packAsRgb888(QImage &image);

// How huge pages are asked for: of the system by default. A test puts in a way that is refused,
// as by a kernel without transparent huge pages; gives the one it replaces.
using MemoryAdvice = int (*)(void *address, std::size_t length);
MemoryAdvice setMemoryAdvice(MemoryAdvice advice);
