// SPDX-License-Identifier: MIT
#include "rendering/support/systemfile.h"

#include "rendering/support/windowsfilestatus.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <utility>

namespace {

// FILETIME counts 100 ns since 1601.
constexpr qint64 unixEpochInFileTime = 116444736000000000;

qint64 nanosecondsOf(qint64 fileTime)
{
    // One second after the start of 1970 is 116444736010000000: less the epoch that leaves
    // 10000000 steps of 100 ns, or 1000000000 ns.
    return (fileTime - unixEpochInFileTime) * 100;
}

qint64 nanosecondsOf(const FILETIME &time)
{
    // The high half is widened before the shift, which would otherwise push it out of 32 bits; the
    // low half is unsigned, so it cannot spread a sign bit over the high one.
    return nanosecondsOf(qint64(time.dwHighDateTime) << 32 | time.dwLowDateTime);
}

FileKind kindOf(HANDLE handle, DWORD attributes)
{
    // Tested before the folder attribute, since a link to a folder carries both.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return FileKind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return FileKind::Folder;
    switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK:
        return FileKind::Regular;
    // The system reports sockets as pipes too, so FileKind::Socket is not given here.
    case FILE_TYPE_PIPE:
        return FileKind::Fifo;
    default:
        return FileKind::Device;
    }
}

HANDLE systemHandle(int descriptor)
{
    // The descriptor still owns this handle: it must not be closed on its own.
    return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
}

// The offset for one ReadFile or WriteFile, split into two 32-bit halves: 5 GiB, 5368709120,
// becomes OffsetHigh 1 and Offset 1073741824.
OVERLAPPED at(qint64 offset)
{
    OVERLAPPED where{};
    where.Offset = DWORD(quint64(offset) & 0xFFFFFFFFu);
    where.OffsetHigh = DWORD(quint64(offset) >> 32);
    return where;
}

// At most this much in one call: the system counts bytes in 32 bits.
constexpr qint64 largestTransfer = qint64(1) << 30;

} // namespace

// Codes that mean the same to a caller share one errno number, so that code such as problemOf can
// test for ENOENT, ENOTDIR or ELOOP on either system. A code not listed becomes EIO, which reads
// as a failure of the file and not as a missing one.
int errorNumberOf(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return EBUSY;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
        return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    default:
        return EIO;
    }
}

int lastErrorNumber()
{
    // Call this straight after the call that failed, since another system call can replace the
    // last error.
    return errorNumberOf(::GetLastError());
}

// Only the first query has to succeed. Without the second, the last write stands in for the change
// time; without the third, the file counts as not removed.
Result<FileStatus, int> statusOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info))
        return lastErrorNumber();
    FILE_BASIC_INFO times{};
    const bool changeKept =
        ::GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times) != 0;
    // A file removed while open stays until its last handle goes, but has no name any more.
    FILE_STANDARD_INFO standard{};
    const bool removed =
        ::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) &&
        standard.DeletePending;
    const FileKind kind = kindOf(handle, info.dwFileAttributes);
    // Made up from the read-only attribute, as there are no permission bits to read: 0444 or 0666
    // for a file, 0555 or 0777 for a folder.
    quint32 permissions = info.dwFileAttributes & FILE_ATTRIBUTE_READONLY ? 0444 : 0666;
    if (kind == FileKind::Folder)
        permissions |= 0111;
    return FileStatus{kind,
                      permissions,
                      info.dwVolumeSerialNumber,
                      quint64(info.nFileIndexHigh) << 32 | info.nFileIndexLow,
                      qint64(quint64(info.nFileSizeHigh) << 32 | info.nFileSizeLow),
                      nanosecondsOf(info.ftLastWriteTime),
                      changeKept ? nanosecondsOf(times.ChangeTime.QuadPart)
                                 : nanosecondsOf(info.ftLastWriteTime),
                      removed ? 0 : info.nNumberOfLinks};
}

// The prefix turns off the system's own handling of forward slashes and of "." and "..", so the
// path has to be made absolute, cleaned and given backslashes first.
std::wstring widePath(const QString &path)
{
    // Whole and prefixed, so that the system takes the names as they are, trailing dots and
    // spaces included, and paths beyond 260 characters.
    const QString absolute =
        QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // A network path loses its two leading backslashes to the longer prefix: \\server\share\a.png
    // becomes \\?\UNC\server\share\a.png, while C:\a.png becomes \\?\C:\a.png.
    if (absolute.startsWith(QLatin1String("\\\\")))
        return (QStringLiteral("\\\\?\\UNC\\") + absolute.mid(2)).toStdWString();
    return (QStringLiteral("\\\\?\\") + absolute).toStdWString();
}

Result<Descriptor, int> descriptorFor(WindowsHandle handle, int access)
{
    // Binary, or the C runtime would translate line ends in what is read through the descriptor.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), access | _O_BINARY);
    if (fd < 0)
        return EMFILE;
    // The descriptor owns the handle from here and closes it with itself. On the failure above the
    // handle has not been handed over.
    handle.release();
    return Descriptor(fd);
}

QByteArray systemFileName(const QString &name)
{
    return name.toUtf8();
}

Result<FileStatus, int> pathStatus(const QString &path)
{
    // Backup semantics open folders too.
    const WindowsHandle file(::CreateFileW(widePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                           nullptr));
    if (!file.isOpen())
        return lastErrorNumber();
    const Result<FileStatus, int> status = statusOf(file.get());
    // A file waiting for its last handle to close has no name any more, so its path counts as
    // missing, as it does on POSIX.
    if (status && status->links == 0)
        return ENOENT;
    return status;
}

Result<Descriptor, int> openForReading(const QString &path)
{
    // Opening never waits on Windows; folders open so that they can be told from files.
    WindowsHandle file(::CreateFileW(widePath(path).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.isOpen())
        return lastErrorNumber();
    return descriptorFor(std::move(file), _O_RDONLY);
}

Result<FileStatus, int> descriptorStatus(int descriptor)
{
    const HANDLE handle = systemHandle(descriptor);
    // _get_osfhandle gives this value for a descriptor that is not open.
    if (handle == INVALID_HANDLE_VALUE)
        return EBADF;
    return statusOf(handle);
}

int duplicateDescriptor(int descriptor)
{
    HANDLE copy = INVALID_HANDLE_VALUE;
    const HANDLE process = ::GetCurrentProcess();
    // FALSE keeps child processes from inheriting the copy, the counterpart of closed on exec. The
    // 0 is ignored, because DUPLICATE_SAME_ACCESS takes over the original's access.
    if (!::DuplicateHandle(process, systemHandle(descriptor), process, &copy, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        return -1;
    Result<Descriptor, int> duplicate = descriptorFor(WindowsHandle(copy), _O_RDONLY);
    return duplicate ? duplicate->release() : -1;
}

void closeDescriptor(int descriptor)
{
    ::_close(descriptor);
}

qint64 readAt(int descriptor, qint64 offset, unsigned char *buffer, qint64 count)
{
    const HANDLE handle = systemHandle(descriptor);
    qint64 done = 0;
    while (done < count) {
        // Each call carries its own offset, so threads that share the descriptor do not depend on
        // where another one left the position.
        OVERLAPPED where = at(offset + done);
        DWORD got = 0;
        // Reading at or past the end can come back as a failure or as 0 bytes; either ends the
        // loop, and so does a real error. A 3 GiB request takes at least three calls of 1 GiB.
        if (!::ReadFile(handle, buffer + done, DWORD(std::min(count - done, largestTransfer)), &got,
                        &where) ||
            got == 0)
            break;
        done += got;
    }
    return done;
}

int writeAt(int descriptor, qint64 offset, const char *data, qint64 length)
{
    const HANDLE handle = systemHandle(descriptor);
    for (qint64 done = 0; done < length;) {
        OVERLAPPED where = at(offset + done);
        DWORD wrote = 0;
        if (!::WriteFile(handle, data + done, DWORD(std::min(length - done, largestTransfer)),
                         &wrote, &where))
            return lastErrorNumber();
        // Success without progress would repeat forever, so it is reported as a full disk.
        if (wrote == 0)
            return ENOSPC;
        done += wrote;
    }
    return 0;
}

void startWritingOut(int, qint64, qint64)
{
    // Windows has no call that starts a file's write-out without waiting for it.
}

int syncToDisk(int descriptor)
{
    // FlushFileBuffers needs a handle opened for writing; a descriptor from openForReading gets an
    // error number here.
    return ::FlushFileBuffers(systemHandle(descriptor)) ? 0 : lastErrorNumber();
}

void takeStreamAsBytes(std::FILE *stream)
{
    ::_setmode(::_fileno(stream), _O_BINARY);
}

bool isQuotaExceeded(int)
{
    // A used-up quota comes as a full disk: there is no errno number of its own here.
    return false;
}

std::optional<qint64> openDescriptorLimit()
{
    // The C runtime's table of descriptors, which holds no more than this.
    return 2048;
}

void reserveDescriptors(int)
{
    // The C runtime's table does not make other threads wait as it grows.
}
