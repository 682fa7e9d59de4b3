// SPDX-License-Identifier: MIT
#include "rendering/output/outputfolder.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace {

// File systems that fold case in every folder: FAT, exFAT, NTFS, SMB and CIFS, HFS+.
bool foldingFileSystem(int folder)
{
    struct statfs info;
    if (::fstatfs(folder, &info) != 0)
        return false;
    for (const unsigned long type :
         {0x4d44ul, 0x2011BAB0ul, 0x5346544eul, 0x517Bul, 0xFF534D42ul, 0xFE534D42ul, 0x482bul})
        if ((unsigned long)info.f_type == type)
            return true;
    return false;
}

} // namespace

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

bool OutputFolder::foldsCase() const
{
    QByteArray lower = ".newyear-card-case-";
    for (int i = 0; i < 8; ++i)
        lower += char('a' + QRandomGenerator::global()->bounded(26));
    const int probe =
        ::openat(fd, lower.constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600);
    if (probe < 0)
        return foldingFileSystem(fd);
    // No file has the capitals' name, so finding it finds the probe. FUSE file systems give each
    // name its own inode number, so the numbers cannot tell.
    struct stat upper;
    const bool folds = ::fstatat(fd, lower.toUpper().constData(), &upper, AT_SYMLINK_NOFOLLOW) == 0;
    ::close(probe);
    ::unlinkat(fd, lower.constData(), 0);
    return folds;
}
