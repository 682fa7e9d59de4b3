// SPDX-License-Identifier: MIT
#include "bench/disksync.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

bool syncFileSystem(const QString &folder)
{
    // syncfs takes a descriptor, not a path, so the folder itself is opened; O_DIRECTORY makes a
    // plain file fail here.
    const int descriptor =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::syncfs(descriptor) == 0;
    ::close(descriptor);
    return synced;
}
