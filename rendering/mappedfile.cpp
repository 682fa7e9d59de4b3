/*
 * Turns a path into an owned view of the file's bytes, and passes that ownership along on moves so
 * that each mapping is unmapped once.
 */
#include "mappedfile.h"

#include "regularfile.h"

#include <sys/mman.h>

#include <utility>

std::optional<MappedFile> MappedFile::open(const QString &path)
{
    const std::unique_ptr<QFile> file = openRegularFile(path);
    if (!file)
        return std::nullopt;
    const qint64 size = file->size();
    if (size < 0)
        return std::nullopt;
    const auto length = static_cast<std::size_t>(size);
    // mmap refuses a length of zero, so an empty file succeeds with null data and size 0.
    if (length == 0)
        return MappedFile(nullptr, 0);
    void *mapping = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file->handle(), 0);
    if (mapping == MAP_FAILED)
        return std::nullopt;
    // The mapping stays valid once `file` is gone, as it does not depend on the descriptor.
    return MappedFile(static_cast<const unsigned char *>(mapping), length);
}

MappedFile::MappedFile(MappedFile &&other) noexcept
    : bytes(std::exchange(other.bytes, nullptr)), length(std::exchange(other.length, 0))
{
}

// The old mapping goes to `other`, whose destructor unmaps it; self-assignment changes nothing.
MappedFile &MappedFile::operator=(MappedFile &&other) noexcept
{
    std::swap(bytes, other.bytes);
    std::swap(length, other.length);
    return *this;
}

MappedFile::~MappedFile()
{
    // Null after a move or for an empty file, when there is nothing to unmap.
    if (bytes)
        ::munmap(const_cast<unsigned char *>(bytes), length);
}
