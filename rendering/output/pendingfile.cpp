// SPDX-License-Identifier: MIT
#include "rendering/output/pendingfile.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

PendingFile::PendingFile(const SystemFolder &folder, QByteArray name, QByteArray temporaryName,
                         Descriptor fd)
    : folder(&folder), name(std::move(name)), temporaryName(std::move(temporaryName)),
      fd(std::move(fd))
{}

PendingFile::PendingFile(PendingFile &&other) noexcept
    : folder(other.folder), name(std::move(other.name)),
      temporaryName(std::move(other.temporaryName)), fd(std::move(other.fd))
{
    other.temporaryName.clear();
}

PendingFile::~PendingFile()
{
    // Removed while open, so that the name is free before the descriptor goes.
    if (!temporaryName.isEmpty())
        folder->remove(temporaryName);
}

Result<PendingFile, int> PendingFile::create(const SystemFolder &folder, const QByteArray &name,
                                             std::optional<quint32> permissions)
{
    constexpr quint32 defaultPermissions = 0666; // less the umask, as for any new file
    std::optional<Descriptor> fd;
    if (Result<Descriptor, int> unnamed = folder.createUnnamedFile(defaultPermissions))
        fd = std::move(*unnamed);
    QByteArray temporaryName;
    // File systems without unnamed files (NFS, SMB, ...) get a named one beside the card.
    for (int attempt = 0; !fd && attempt < namingAttempts; ++attempt) {
        temporaryName = temporaryNameFor(name);
        Result<Descriptor, int> named = folder.createFile(temporaryName, defaultPermissions);
        if (named)
            fd = std::move(*named);
        else if (named.failure() != EEXIST)
            return named.failure();
    }
    if (!fd)
        return EEXIST;
    PendingFile file(folder, name, temporaryName, std::move(*fd));
    if (permissions) {
        if (const int error = setPermissions(file.descriptor(), *permissions))
            return error;
    }
    return Result<PendingFile, int>(std::move(file));
}

int PendingFile::nameTemporarily()
{
    for (int attempt = 0; attempt < namingAttempts; ++attempt) {
        QByteArray temporary = temporaryNameFor(name);
        const int error = folder->linkAs(descriptor(), temporary);
        if (error == 0) {
            temporaryName = std::move(temporary);
            return 0;
        }
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

int PendingFile::commit(const Replaceable &mayReplace)
{
    // Delayed allocation can still find the disk full here.
    if (const int error = syncToDisk(descriptor()))
        return error;
    const auto replaceable = [&] {
        if (!mayReplace)
            return true;
        const Result<FileStatus, int> there = folder->statusAt(name);
        return !there || mayReplace(*there);
    };
    if (temporaryName.isEmpty()) {
        const int error = folder->linkAs(descriptor(), name);
        if (error == 0)
            return 0;
        if (error != EEXIST)
            return error;
        if (!replaceable())
            return EEXIST;
        // Something stands at the name: link beside it, then rename over it.
        if (const int error = nameTemporarily())
            return error;
    } else if (!replaceable()) {
        return EEXIST;
    }
    if (const int error = folder->rename(temporaryName, name))
        return error;
    temporaryName.clear();
    return 0;
}
