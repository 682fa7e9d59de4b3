// SPDX-License-Identifier: MIT
#include "rendering/output/outputfolder.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Owns one folder descriptor: open obtains it, moves hand it on and the destructor closes it, with
// -1 marking an object that holds none.
Result<OutputFolder, int> OutputFolder::open(const QString &path)
{
    const QByteArray name = path.isEmpty() ? QByteArray(".") : QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    return OutputFolder(fd);
}

OutputFolder::OutputFolder(OutputFolder &&other) noexcept : fd(std::exchange(other.fd, -1))
{}

OutputFolder &OutputFolder::operator=(OutputFolder &&other) noexcept
{
    // The descriptor held until now goes to other, whose destructor closes it.
    std::swap(fd, other.fd);
    return *this;
}

OutputFolder::~OutputFolder()
{
    if (fd >= 0)
        ::close(fd);
}

bool OutputFolder::holdsFile(const QByteArray &name) const
{
    struct stat info;
    return ::fstatat(fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode);
}
