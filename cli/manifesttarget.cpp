// SPDX-License-Identifier: MIT
#include "cli/manifesttarget.h"

#include "cli/failuretext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

// Settles where the manifest of a run goes and whether it would collide with another file of that
// run. manifestTarget() opens the folder and looks at what stands under the name, and its result
// then goes to manifestIsCard(), which checks it against the names of the cards. Files and folders
// are told apart by device and inode, so different spellings of a path do not matter.
QString manifestLine(const QString &path, const QString &why)
{
    return QStringLiteral("newyear-card: %1: %2").arg(QDir::toNativeSeparators(path), why);
}

bool sameFile(const FileStatus &a, const FileStatus &b)
{
    return a.device == b.device && a.inode == b.inode;
}

} // namespace

Result<ManifestTarget, QString> manifestTarget(const QString &path, const QString &listPath)
{
    const QFileInfo info(path);
    Result<OutputFolder, int> folder = OutputFolder::open(info.path());
    if (!folder)
        return folderFailureLine(info.path(), folder.failure());
    const QString fileName = info.fileName();
    const Result<FileStatus, int> there = folder->system().statusAt(systemFileName(fileName));
    if (there) {
        // A link is replaced itself, as a card's is; anything but a file is left alone.
        if (there->kind != FileKind::Regular && there->kind != FileKind::Link) {
            return writeFailureLine(path, occupiedBy(there->kind));
        }
        const Result<FileStatus, int> list = pathStatus(listPath);
        // A link that leads to the list passes, since replacing the link leaves the list itself in
        // place. If the list's status cannot be had, there is nothing to compare and the check is
        // skipped.
        if (there->kind == FileKind::Regular && list && sameFile(*there, *list))
            return manifestLine(path, QStringLiteral("is the recipient list; the manifest must "
                                                     "go to a file of its own"));
    } else if (there.failure() != ENOENT) {
        // ENOENT only means that the name is free; other errors are reported as a refused write.
        return writeFailureLine(path, refusedWrite(there.failure()));
    }
    return ManifestTarget{std::move(*folder), fileName};
}

bool manifestIsCard(const ManifestTarget &manifest, const OutputFolder &cardFolder,
                    std::size_t count, const std::function<QString(std::size_t)> &fileNameAt,
                    NameMatch match)
{
    const Result<FileStatus, int> manifestFolder = manifest.folder.system().status();
    const Result<FileStatus, int> cardsFolder = cardFolder.system().status();
    // Names can clash only inside one folder, so `fileNameAt` is not called when the folders
    // differ.
    if (!manifestFolder || !cardsFolder || !sameFile(*manifestFolder, *cardsFolder))
        return false;
    const Qt::CaseSensitivity cases =
        match == NameMatch::IgnoringCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Form C makes an e with a combining accent equal to the single character é. Only the
    // manifest's name is converted here, so `fileNameAt` has to return names in that form too.
    const QString manifestName = manifest.fileName.normalized(QString::NormalizationForm_C);
    for (std::size_t index = 0; index < count; ++index)
        if (QString::compare(fileNameAt(index), manifestName, cases) == 0)
            return true;
    return false;
}
