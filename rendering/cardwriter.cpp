/*
 * Turns a picture into a file whose format comes from the path's extension. The extension is
 * checked before anything is opened, so an unknown one touches no file. The encoders write into a
 * QSaveFile, and the target changes only when commit succeeds.
 */
#include "cardwriter.h"

#include "jpegencoder.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

namespace {

// What Qt's JPEG writer uses when no quality is asked for.
constexpr int jpegQuality = 75;

bool isJpeg(const QString &extension)
{
    return extension == QLatin1String("jpg") || extension == QLatin1String("jpeg");
}

} // namespace

QStringList writableCardExtensions()
{
    QStringList extensions;
    for (const QByteArray &format : QImageWriter::supportedImageFormats())
        extensions << QString::fromLatin1(format).toLower();
    // Lowering the case can make two format names equal, so duplicates go after it, not before.
    extensions.removeDuplicates();
    extensions.sort();
    return extensions;
}

CardWriteResult writeCard(const QImage &card, const QString &path)
{
    // Only the part after the last dot counts: "card.v2.JPG" gives "jpg".
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension.isEmpty() || !writableCardExtensions().contains(extension))
        return {CardWriteResult::Outcome::UnknownFormat, {}};

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {CardWriteResult::Outcome::Failed, file.errorString()};
    // The same bytes as Qt's writer, without its copy of every row.
    if (isJpeg(extension) && jpegWritesAsQt(card)) {
        QString error;
        if (!writeJpeg(card, jpegQuality, file, error)) {
            file.cancelWriting();
            return {CardWriteResult::Outcome::Failed, error};
        }
    } else if (QImageWriter writer(&file, extension.toLatin1()); !writer.write(card)) {
        file.cancelWriting();
        return {CardWriteResult::Outcome::Failed, writer.errorString()};
    }
    // Commit can still fail after every write succeeded, so its result decides the outcome.
    if (!file.commit())
        return {CardWriteResult::Outcome::Failed, file.errorString()};
    return {CardWriteResult::Outcome::Written, {}};
}
