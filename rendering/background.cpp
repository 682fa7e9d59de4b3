#include "background.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <limits>

std::optional<QImage> decodeBackgroundCanvas(const unsigned char *bytes, std::size_t size)
{
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    // Wraps the mapped file without copying it.
    QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), static_cast<int>(size));
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);

    const QSize declared = reader.size();
    if (declared.isValid() &&
        qint64(declared.width()) * declared.height() > largestBackgroundPixels)
        return std::nullopt;

    QImage picture;
    if (!reader.read(&picture) || picture.isNull())
        return std::nullopt;
    // Straight (not premultiplied) alpha only: its colour channels are the stored colour.
    const bool straight32 =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32;
    picture.convertTo(straight32 ? QImage::Format_RGB32 : QImage::Format_RGB888);
    if (picture.isNull())
        return std::nullopt;
    return picture;
}

std::optional<QImage> decodeBackground(const unsigned char *bytes, std::size_t size)
{
    std::optional<QImage> picture = decodeBackgroundCanvas(bytes, size);
    if (!picture)
        return std::nullopt;
    picture->convertTo(QImage::Format_RGB888);
    if (picture->isNull())
        return std::nullopt;
    return picture;
}
