// SPDX-License-Identifier: MIT
#include "rendering/support/systemfolder.h"

#include "rendering/support/cdeleter.h"
#include "rendering/support/posixfilestatus.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

// The folder's descriptor, opened for paths alone.
struct SystemFolder::Handle
{
    // Takes ownership of `descriptor`, which must be a valid open one: open and subfolder return
    // the error number before making a Handle from a failed call.
    explicit Handle(int descriptor) : fd(descriptor) {}
    ~Handle() { ::close(fd); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    const int fd;
};

namespace {

using Directory = std::unique_ptr<DIR, CDeleter<&::closedir>>;

// File systems that fold case in every folder: FAT, exFAT, NTFS, SMB and CIFS, HFS+.
bool foldingFileSystem(int folder)
{
    struct statfs info;
    // A file system that cannot be queried counts as one that does not fold case.
    if (::fstatfs(folder, &info) != 0)
        return false;
    for (const unsigned long type :
         {0x4d44ul, 0x2011BAB0ul, 0x5346544eul, 0x517Bul, 0xFF534D42ul, 0xFE534D42ul, 0x482bul})
        if ((unsigned long)info.f_type == type)
            return true;
    return false;
}

// Whether unnamed files can be linked into a folder: through /proc, as an unprivileged process.
bool canLinkUnnamedFiles()
{
    // On a folder, X_OK asks for the right to search it, which linkAs needs to reach an entry
    // below this path.
    return ::access("/proc/self/fd", X_OK) == 0;
}

} // namespace

SystemFolder::SystemFolder(std::unique_ptr<Handle> handle) : handle(std::move(handle))
{}

// Moving hands over the pointer and leaves `other` without a Handle, so a moved-from folder may
// only be assigned to or destroyed.
SystemFolder::SystemFolder(SystemFolder &&other) noexcept = default;
SystemFolder &SystemFolder::operator=(SystemFolder &&other) noexcept = default;
SystemFolder::~SystemFolder() = default;

Result<SystemFolder, int> SystemFolder::open(const QString &path)
{
    const QByteArray name = path.isEmpty() ? QByteArray(".") : QFile::encodeName(path);
    // O_PATH needs no read permission on the folder, and the descriptor serves only as a base for
    // the *at calls. Without O_NOFOLLOW a link at `path` is followed, unlike in subfolder.
    const int fd = ::open(name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    return SystemFolder(std::make_unique<Handle>(fd));
}

Result<SystemFolder, int> SystemFolder::subfolder(const QByteArray &name) const
{
    constexpr int flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int sub = ::openat(handle->fd, name.constData(), flags);
    // EEXIST counts as success because someone else may have made the entry since the first try.
    // The second openat then decides: a file or link that took the name still fails there. Any
    // other mkdirat error stays in errno and is what the caller gets.
    if (sub < 0 && errno == ENOENT &&
        (::mkdirat(handle->fd, name.constData(), 0777) == 0 || errno == EEXIST))
        sub = ::openat(handle->fd, name.constData(), flags);
    if (sub < 0)
        return errno;
    return SystemFolder(std::make_unique<Handle>(sub));
}

Result<FileStatus, int> SystemFolder::status() const
{
    return descriptorStatus(handle->fd);
}

Result<FileStatus, int> SystemFolder::statusAt(const QByteArray &name) const
{
    struct stat info;
    if (::fstatat(handle->fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    return statusFrom(info);
}

Result<Descriptor, int> SystemFolder::createFile(const QByteArray &name, quint32 permissions) const
{
    const int fd =
        ::openat(handle->fd, name.constData(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC,
                 mode_t(permissions));
    if (fd < 0)
        return errno;
    return Descriptor(fd);
}

Result<Descriptor, int> SystemFolder::createUnnamedFile(quint32 permissions) const
{
    // Tested before anything is created, so that a caller learns at once that linkAs could not
    // work, not after writing the contents.
    if (!canLinkUnnamedFiles())
        return ENOTSUP;
    // O_TMPFILE takes the folder itself as its path, hence ".". O_EXCL must stay out: here it
    // would forbid linking the file in later.
    const int fd = ::openat(handle->fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode_t(permissions));
    if (fd < 0)
        return errno;
    return Descriptor(fd);
}

int SystemFolder::linkAs(int descriptor, const QByteArray &name) const
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(descriptor);
    // The /proc entry is itself a link to the open file; without AT_SYMLINK_FOLLOW linkat would
    // try to link that entry instead. A taken name gives EEXIST, as linkat never replaces.
    return ::linkat(AT_FDCWD, self.constData(), handle->fd, name.constData(), AT_SYMLINK_FOLLOW) ==
                   0
               ? 0
               : errno;
}

int SystemFolder::rename(const QByteArray &from, const QByteArray &to) const
{
    return ::renameat(handle->fd, from.constData(), handle->fd, to.constData()) == 0 ? 0 : errno;
}

int SystemFolder::remove(const QByteArray &name) const
{
    // With flags 0 a folder at `name` is refused; removing one would take AT_REMOVEDIR.
    return ::unlinkat(handle->fd, name.constData(), 0) == 0 ? 0 : errno;
}

void SystemFolder::forEachName(const std::function<void(const QByteArray &name)> &found) const
{
    // An O_PATH descriptor cannot be read, so the folder is opened again through it. The new
    // descriptor also has its own position, so each listing starts at the beginning.
    const int listing = ::openat(handle->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    // The directory stream owns the descriptor from here.
    const Directory directory(::fdopendir(listing));
    // A failed fdopendir leaves the descriptor with the caller, so it is closed by hand on this
    // path only.
    if (!directory) {
        ::close(listing);
        return;
    }
    while (const dirent *entry = ::readdir(directory.get()))
        found(QByteArray(entry->d_name));
}

bool SystemFolder::onFoldingFileSystem() const
{
    return foldingFileSystem(handle->fd);
}

int setPermissions(int descriptor, quint32 permissions)
{
    // Unlike the mode given to createFile, these bits are not reduced by the umask.
    return ::fchmod(descriptor, mode_t(permissions)) == 0 ? 0 : errno;
}
