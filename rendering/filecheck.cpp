/*
 * Asks the system what a path leads to and accepts regular files.
 */
#include "filecheck.h"

#include <QFile>

#include <sys/stat.h>

bool checkFilepath(const QString &path)
{
    if (path.isEmpty())
        return false;
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}
