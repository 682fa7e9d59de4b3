// SPDX-License-Identifier: MIT
#include "window/defaultpaths.h"

#include "rendering/inputfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>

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

QIcon defaultWindowIcon()
{
    // Static libraries need their resources registered by hand.
    Q_INIT_RESOURCE(window);
    QPixmap icon(QStringLiteral("icon/icon.png"));
    if (icon.isNull())
        icon.load(QStringLiteral(":/newyear-card/icon.png"));
    return QIcon(icon);
}
