#include "cardwriter.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

QStringList writableCardExtensions()
{
    // Formats that would not hold the card as it is: icons limited in size, and pictures in one
    // bit or in grey.
    const QStringList lossyInShape{QStringLiteral("cur"), QStringLiteral("icns"),
                                   QStringLiteral("ico"), QStringLiteral("pbm"),
                                   QStringLiteral("pgm"), QStringLiteral("wbmp"),
                                   QStringLiteral("xbm")};
    QStringList extensions;
    for (const QByteArray &format : QImageWriter::supportedImageFormats()) {
        const QString extension = QString::fromLatin1(format).toLower();
        if (!lossyInShape.contains(extension))
            extensions << extension;
    }
    extensions.removeDuplicates();
    extensions.sort();
    return extensions;
}

CardWriteResult writeCard(const QImage &card, const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension.isEmpty() || !writableCardExtensions().contains(extension))
        return {CardWriteResult::Outcome::UnknownFormat, {}};

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {CardWriteResult::Outcome::Failed, file.errorString()};
    QImageWriter writer(&file, extension.toLatin1());
    if (!writer.write(card)) {
        file.cancelWriting();
        return {CardWriteResult::Outcome::Failed, writer.errorString()};
    }
    if (!file.commit())
        return {CardWriteResult::Outcome::Failed, file.errorString()};
    return {CardWriteResult::Outcome::Written, {}};
}
