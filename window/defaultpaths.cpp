// SPDX-License-Identifier: MIT
#include "window/defaultpaths.h"

#include "rendering/inputfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// Chooses starting paths and folders by probing the file system at call time, keeping nothing
// between calls. The sample folder is built from the executable's own folder, so the application
// object must exist first.
QString installedSampleDir()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/" NEWYEAR_SAMPLES_FROM_BINDIR));
}

QString defaultInputPath(const QString &relativePath, const QString &sampleDir)
{
    if (checkFilepath(relativePath))
        return relativePath;
    const QString installed = QDir(sampleDir).absoluteFilePath(relativePath);
    return checkFilepath(installed) ? installed : relativePath;
}

QString firstWritableFolder(const QStringList &candidates)
{
    for (const QString &folder : candidates) {
        const QFileInfo info(folder);
        if (info.isDir() && info.isWritable())
            return folder;
    }
    // For an empty list this is value(-1), which gives an empty string rather than reading out of
    // range.
    return candidates.value(candidates.size() - 1);
}

QString defaultDialogFolder()
{
    return firstWritableFolder({QDir::currentPath(),
                                QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                QDir::homePath()});
}
