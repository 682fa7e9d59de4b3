#include "background.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <limits>

namespace {

// A reader of a picture held in memory, which it wraps without copying.
class MemoryPictureReader
{
public:
    MemoryPictureReader(const unsigned char *bytes, std::size_t size)
        : data(QByteArray::fromRawData(reinterpret_cast<const char *>(bytes),
                                       static_cast<int>(size))),
          device(&data)
    {
        device.open(QIODevice::ReadOnly);
        reader.setDevice(&device);
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(false);
    }

    QImageReader &get() { return reader; }

private:
    QByteArray data;
    QBuffer device;
    QImageReader reader; // last: it reads from the device
};

bool fitsInAByteArray(std::size_t size)
{
    return size <= static_cast<std::size_t>(std::numeric_limits<int>::max());
}

} // namespace

QSize declaredBackgroundSize(const unsigned char *bytes, std::size_t size)
{
    if (!fitsInAByteArray(size))
        return {};
    MemoryPictureReader picture(bytes, size);
    return picture.get().size();
}

std::optional<QImage> decodeBackgroundCanvas(const unsigned char *bytes, std::size_t size)
{
    if (!fitsInAByteArray(size))
        return std::nullopt;
    MemoryPictureReader picture(bytes, size);
    QImageReader &reader = picture.get();

    const QSize declared = reader.size();
    if (declared.isValid() &&
        qint64(declared.width()) * declared.height() > largestBackgroundPixels)
        return std::nullopt;

    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull())
        return std::nullopt;
    // Straight (not premultiplied) alpha only: its colour channels are the stored colour.
    const bool straight32 =
        decoded.format() == QImage::Format_RGB32 || decoded.format() == QImage::Format_ARGB32;
    decoded.convertTo(straight32 ? QImage::Format_RGB32 : QImage::Format_RGB888);
    if (decoded.isNull())
        return std::nullopt;
    return decoded;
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
