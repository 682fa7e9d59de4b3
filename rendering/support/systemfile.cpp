// SPDX-License-Identifier: MIT
#include "rendering/support/systemfile.h"

#include <utility>

// Keeps one owner per descriptor: assignment swaps, release leaves -1, and the destructor closes
// what remains.
Descriptor &Descriptor::operator=(Descriptor &&other) noexcept
{
    std::swap(fd, other.fd);
    return *this;
}

Descriptor::~Descriptor()
{
    if (fd >= 0)
        closeDescriptor(fd);
}

int Descriptor::release()
{
    return std::exchange(fd, -1);
}
