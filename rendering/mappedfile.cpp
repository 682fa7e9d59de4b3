#include "mappedfile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

struct FileDescriptor
{
    int fd;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::optional<MappedFile> MappedFile::open(const QString &path)
{
    // O_NONBLOCK keeps a FIFO swapped in after the path check from stalling the window.
    const FileDescriptor file{
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
        return std::nullopt;
    struct stat info;
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
        return std::nullopt;
    const auto length = static_cast<std::size_t>(info.st_size);
    if (length == 0)
        return MappedFile(nullptr, 0);
    void *mapping = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file.fd, 0);
    if (mapping == MAP_FAILED)
        return std::nullopt;
    return MappedFile(static_cast<const unsigned char *>(mapping), length);
}

MappedFile::MappedFile(MappedFile &&other) noexcept
    : bytes(std::exchange(other.bytes, nullptr)), length(std::exchange(other.length, 0))
{
}

MappedFile &MappedFile::operator=(MappedFile &&other) noexcept
{
    std::swap(bytes, other.bytes);
    std::swap(length, other.length);
    return *this;
}

MappedFile::~MappedFile()
{
    if (bytes)
        ::munmap(const_cast<unsigned char *>(bytes), length);
}
