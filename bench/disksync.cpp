// SPDX-License-Identifier: MIT
#include "bench/disksync.h"

#include <QFile>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

bool syncFileSystem(const QString &folder)
{
    // syncfs takes a descriptor, and any one on the file system will do; O_DIRECTORY makes a path
    // that is not a folder fail here.
    const int descriptor =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // The result is kept so that the descriptor is closed on failure too.
    const bool synced = ::syncfs(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

QString memoryFolder()
{
    const QString shared = QStringLiteral("/dev/shm");
    struct statfs system;
    // statfs goes first because f_type is filled in only when it succeeds.
    if (::statfs(QFile::encodeName(shared).constData(), &system) != 0 ||
        system.f_type != TMPFS_MAGIC || ::access(QFile::encodeName(shared).constData(), W_OK) != 0)
        return {};
    return shared;
}
