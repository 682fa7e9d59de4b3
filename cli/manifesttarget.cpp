// SPDX-License-Identifier: MIT
#include "cli/manifesttarget.h"

#include "cli/failuretext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

QString manifestLine(const QString &path, const QString &why)
{
    return QStringLiteral("newyear-card: %1: %2").arg(QDir::toNativeSeparators(path), why);
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

Result<ManifestTarget, QString> manifestTarget(const QString &path, const QString &listPath)
{
    const QFileInfo info(path);
    Result<OutputFolder, int> folder = OutputFolder::open(info.path());
    if (!folder)
        return folderFailureLine(info.path(), folder.failure());
    const QString fileName = info.fileName();
    struct stat there;
    if (::fstatat(folder->descriptor(), QFile::encodeName(fileName).constData(), &there,
                  AT_SYMLINK_NOFOLLOW) == 0) {
        // A link is replaced itself, as a card's is; anything but a file is left alone.
        if (!S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode)) {
            return writeFailureLine(path, occupiedBy(there.st_mode));
        }
        struct stat list;
        if (S_ISREG(there.st_mode) && ::stat(QFile::encodeName(listPath).constData(), &list) == 0 &&
            sameFile(there, list))
            return manifestLine(path, QStringLiteral("is the recipient list; the manifest must "
                                                     "go to a file of its own"));
    } else if (errno != ENOENT) {
        return writeFailureLine(path, refusedWrite(errno));
    }
    return ManifestTarget{std::move(*folder), fileName};
}

bool manifestIsCard(const ManifestTarget &manifest, const OutputFolder &cardFolder,
                    std::size_t count, const std::function<QString(std::size_t)> &fileNameAt,
                    NameMatch match)
{
    struct stat manifestFolder;
    struct stat cardsFolder;
    if (::fstat(manifest.folder.descriptor(), &manifestFolder) != 0 ||
        ::fstat(cardFolder.descriptor(), &cardsFolder) != 0 ||
        !sameFile(manifestFolder, cardsFolder))
        return false;
    const Qt::CaseSensitivity cases =
        match == NameMatch::IgnoringCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString manifestName = manifest.fileName.normalized(QString::NormalizationForm_C);
    for (std::size_t index = 0; index < count; ++index)
        if (QString::compare(fileNameAt(index), manifestName, cases) == 0)
            return true;
    return false;
}
