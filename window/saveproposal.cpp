// SPDX-License-Identifier: MIT
#include "window/saveproposal.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString firstWritableFolder(const QStringList &candidates)
{
    for (const QString &folder : candidates) {
        const QFileInfo info(folder);
        if (info.isDir() && info.isWritable())
            return folder;
    }
    // For an empty list the index is -1, and value() then gives an empty string where at() would
    // assert.
    return candidates.value(candidates.size() - 1);
}

QString proposedCardName()
{
    const QString proposal = QStringLiteral("./card.jpg");
    const QString here = QStringLiteral(".");
    // A Pictures location that is empty or does not exist is passed over, because isDir() is false
    // for it.
    const QString folder = firstWritableFolder(
        {here, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
         QDir::homePath()});
    return folder == here ? proposal : QDir(folder).filePath(QStringLiteral("card.jpg"));
}
