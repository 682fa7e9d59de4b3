// SPDX-License-Identifier: MIT
#include "rendering/output/pendingfile.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The stem and six random letters.
QByteArray temporaryNameFor(const QByteArray &name)
{
    QByteArray temporary = temporaryNameStem(name);
    for (int i = 0; i < temporaryNameSuffix - 1; ++i)
        temporary += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return temporary;
}

// Whether unnamed files can be linked into a folder: through /proc, as an unprivileged process.
bool canLinkUnnamedFiles()
{
    return ::access("/proc/self/fd", X_OK) == 0;
}

// How many temporary names are tried before giving up; another file takes one only by chance.
constexpr int namingAttempts = 100;

} // namespace

QByteArray temporaryNameStem(const QByteArray &name)
{
    // Cut between UTF-8 characters where it is UTF-8.
    int length = std::min(int(name.size()), longestFileName - temporaryNameSuffix);
    while (length > 0 && length < name.size() && (quint8(name[length]) & 0xC0) == 0x80)
        --length;
    return name.left(length) + '.';
}

bool hasTemporarySuffix(const QByteArray &entry)
{
    if (entry.size() <= temporaryNameSuffix || entry[entry.size() - temporaryNameSuffix] != '.')
        return false;
    for (int i = entry.size() - temporaryNameSuffix + 1; i < entry.size(); ++i)
        if (entry[i] == '\0' || !std::strchr(letters, entry[i]))
            return false;
    return true;
}

PendingFile::PendingFile(int folder, QByteArray name, QByteArray temporaryName, int fd)
    : folder(folder), name(std::move(name)), temporaryName(std::move(temporaryName)), fd(fd)
{}

PendingFile::PendingFile(PendingFile &&other) noexcept
    : folder(other.folder), name(std::move(other.name)),
      temporaryName(std::move(other.temporaryName)), fd(std::exchange(other.fd, -1))
{
    other.temporaryName.clear();
}

PendingFile::~PendingFile()
{
    if (!temporaryName.isEmpty())
        ::unlinkat(folder, temporaryName.constData(), 0);
    if (fd >= 0)
        ::close(fd);
}

Result<PendingFile, int> PendingFile::create(int folder, const QByteArray &name,
                                             std::optional<mode_t> mode)
{
    constexpr mode_t defaultMode = 0666; // less the umask, as for any new file
    int fd = -1;
    QByteArray temporaryName;
    if (canLinkUnnamedFiles())
        fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, defaultMode);
    // File systems without unnamed files (NFS, SMB, ...) get a named one beside the card.
    for (int attempt = 0; fd < 0 && attempt < namingAttempts; ++attempt) {
        temporaryName = temporaryNameFor(name);
        fd = ::openat(folder, temporaryName.constData(),
                      O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, defaultMode);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    PendingFile file(folder, name, temporaryName, fd);
    if (mode && ::fchmod(fd, *mode) != 0)
        return errno;
    return Result<PendingFile, int>(std::move(file));
}

bool PendingFile::linkAs(const QByteArray &linkName) const
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, self.constData(), folder, linkName.constData(), AT_SYMLINK_FOLLOW) ==
           0;
}

int PendingFile::nameTemporarily()
{
    for (int attempt = 0; attempt < namingAttempts; ++attempt) {
        QByteArray temporary = temporaryNameFor(name);
        if (linkAs(temporary)) {
            temporaryName = std::move(temporary);
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

int PendingFile::commit(const Replaceable &mayReplace)
{
    // Delayed allocation can still find the disk full here.
    if (::fsync(fd) != 0)
        return errno;
    const auto replaceable = [&] {
        struct stat there;
        return !mayReplace ||
               ::fstatat(folder, name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
               mayReplace(there);
    };
    if (temporaryName.isEmpty()) {
        if (linkAs(name))
            return 0;
        if (errno != EEXIST)
            return errno;
        if (!replaceable())
            return EEXIST;
        // Something stands at the name: link beside it, then rename over it.
        if (const int error = nameTemporarily())
            return error;
    } else if (!replaceable()) {
        return EEXIST;
    }
    if (::renameat(folder, temporaryName.constData(), folder, name.constData()) != 0)
        return errno;
    temporaryName.clear();
    return 0;
}
