// SPDX-License-Identifier: MIT
#include "rendering/output/outputfolder.h"

#include <QRandomGenerator>

#include <utility>

Result<OutputFolder, int> OutputFolder::open(const QString &path)
{
    Result<SystemFolder, int> folder = SystemFolder::open(path);
    if (!folder)
        return folder.failure();
    return OutputFolder(std::move(*folder));
}

Result<OutputFolder, int> OutputFolder::subfolder(const QByteArray &name) const
{
    Result<SystemFolder, int> sub = folder.subfolder(name);
    if (!sub)
        return sub.failure();
    return OutputFolder(std::move(*sub));
}

bool OutputFolder::holdsFile(const QByteArray &name) const
{
    const Result<FileStatus, int> there = folder.statusAt(name);
    return there && there->kind == FileKind::Regular;
}

bool OutputFolder::foldsCase() const
{
    QByteArray lower = ".newyear-card-case-";
    for (int i = 0; i < 8; ++i)
        lower += char('a' + QRandomGenerator::global()->bounded(26));
    bool folds = false;
    {
        const Result<Descriptor, int> probe = folder.createFile(lower, 0600);
        if (!probe)
            return folder.onFoldingFileSystem();
        // No file has the capitals' name, so finding it finds the probe. FUSE file systems give
        // each name its own inode number, so the numbers cannot tell.
        folds = bool(folder.statusAt(lower.toUpper()));
    }
    folder.remove(lower);
    return folds;
}
