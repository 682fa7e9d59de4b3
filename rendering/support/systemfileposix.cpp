// SPDX-License-Identifier: MIT
#include "rendering/support/systemfile.h"

#include "rendering/support/posixfilestatus.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Answers the program's file questions through POSIX and Linux calls and hands failures back as
// errno numbers. Status by path and status by descriptor both pass through this conversion, so the
// two describe the same file alike. Reads and writes at an offset repeat until the whole range is
// done, leaving the file's position alone.
FileStatus statusFrom(const struct stat &info)
{
    FileKind kind = FileKind::Device;
    if (S_ISREG(info.st_mode))
        kind = FileKind::Regular;
    else if (S_ISDIR(info.st_mode))
        kind = FileKind::Folder;
    else if (S_ISLNK(info.st_mode))
        kind = FileKind::Link;
    else if (S_ISFIFO(info.st_mode))
        kind = FileKind::Fifo;
    else if (S_ISSOCK(info.st_mode))
        kind = FileKind::Socket;
    return {kind,
            quint32(info.st_mode & 07777),
            quint64(info.st_dev),
            quint64(info.st_ino),
            qint64(info.st_size),
            nanosecondsOf(info.st_mtim),
            nanosecondsOf(info.st_ctim),
            quint64(info.st_nlink)};
}

QByteArray systemFileName(const QString &name)
{
    return QFile::encodeName(name);
}

Result<FileStatus, int> pathStatus(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return errno;
    return statusFrom(info);
}

Result<Descriptor, int> openForReading(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    return Descriptor(fd);
}

Result<FileStatus, int> descriptorStatus(int descriptor)
{
    struct stat info;
    if (::fstat(descriptor, &info) != 0)
        return errno;
    return statusFrom(info);
}

int duplicateDescriptor(int descriptor)
{
    // The 0 is the lowest number the copy may get. The copy shares its file position with the
    // original.
    return ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
}

void closeDescriptor(int descriptor)
{
    ::close(descriptor);
}

qint64 readAt(int descriptor, qint64 offset, unsigned char *buffer, qint64 count)
{
    qint64 done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(descriptor, buffer + done, std::size_t(count - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // The end of the file and a failure both stop the loop; the bytes read before it still
        // count.
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

int writeAt(int descriptor, qint64 offset, const char *data, qint64 length)
{
    for (qint64 done = 0; done < length;) {
        const ssize_t wrote =
            ::pwrite(descriptor, data + done, std::size_t(length - done), off_t(offset + done));
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write that takes nothing sets no error and would repeat forever, so it is reported as
        // a full disk.
        if (wrote <= 0)
            return wrote < 0 ? errno : ENOSPC;
        done += wrote;
    }
    return 0;
}

// Only a head start, so its result is ignored; syncToDisk is what waits and reports errors.
void startWritingOut(int descriptor, qint64 offset, qint64 length)
{
    ::sync_file_range(descriptor, off_t(offset), off_t(length), SYNC_FILE_RANGE_WRITE);
}

int syncToDisk(int descriptor)
{
    return ::fsync(descriptor) == 0 ? 0 : errno;
}

void takeStreamAsBytes(std::FILE *)
{
    // POSIX streams carry bytes as they are.
}

bool isQuotaExceeded(int error)
{
    return error == EDQUOT;
}

std::optional<qint64> openDescriptorLimit()
{
    rlimit files{};
    // An unlimited count and a failed query look the same to the caller: no number.
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    return qint64(files.rlim_cur);
}

void reserveDescriptors(int count)
{
    const int any = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (any < 0)
        return;
    // F_DUPFD_CLOEXEC gives the lowest free number at or above `count`, so the process's
    // descriptor table has to grow that far now. With 1000 the copy is number 1000 or higher.
    // Closing it leaves the table grown. Where `count` reaches the process's limit the call fails,
    // and only `any` is left to close.
    const int reserved = ::fcntl(any, F_DUPFD_CLOEXEC, count);
    if (reserved >= 0)
        ::close(reserved);
    ::close(any);
}
