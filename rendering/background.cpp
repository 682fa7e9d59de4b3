#include "background.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cstring>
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

// The logical screen of a GIF: a 40-byte GIF can ask for one of a billion pixels.
QSize gifScreenSize(const unsigned char *bytes, std::size_t size)
{
    if (size < 10 ||
        (std::memcmp(bytes, "GIF87a", 6) != 0 && std::memcmp(bytes, "GIF89a", 6) != 0))
        return {};
    return {bytes[6] | bytes[7] << 8, bytes[8] | bytes[9] << 8};
}

// Qt's reader reports a GIF's first frame as its size but decodes it onto the logical screen,
// taking the frame's height or width where the screen has none.
QSize declaredSize(QImageReader &reader, const unsigned char *bytes, std::size_t size)
{
    const QSize frame = reader.size();
    const QSize screen = gifScreenSize(bytes, size);
    return screen.isValid() ? frame.expandedTo(screen) : frame;
}

bool tooLarge(const QSize &size)
{
    return size.isValid() && qint64(size.width()) * size.height() > largestBackgroundPixels;
}

} // namespace

QSize declaredBackgroundSize(const unsigned char *bytes, std::size_t size)
{
    if (!fitsInAByteArray(size))
        return {};
    MemoryPictureReader picture(bytes, size);
    return declaredSize(picture.get(), bytes, size);
}

std::optional<QImage> decodeBackgroundCanvas(const unsigned char *bytes, std::size_t size)
{
    if (!fitsInAByteArray(size))
        return std::nullopt;
    MemoryPictureReader picture(bytes, size);
    QImageReader &reader = picture.get();

    if (tooLarge(declaredSize(reader, bytes, size)))
        return std::nullopt;

    QImage decoded;
    // A decoder may still make a larger picture than the header said.
    if (!reader.read(&decoded) || decoded.isNull() || tooLarge(decoded.size()))
        return std::nullopt;
    // Straight (not premultiplied) alpha only: its colour channels are the stored colour.
    const bool straight32 =
        decoded.format() == QImage::Format_RGB32 || decoded.format() == QImage::Format_ARGB32;
    decoded.convertTo(straight32 ? QImage::Format_RGB32 : QImage::Format_RGB888);
    if (decoded.isNull())
        return std::nullopt;
    return decoded;
}

std::optional<QImage> inRgb888(std::optional<QImage> picture)
{
    if (!picture)
        return std::nullopt;
    picture->convertTo(QImage::Format_RGB888);
    if (picture->isNull())
        return std::nullopt;
    return picture;
}

std::optional<QImage> decodeBackground(const unsigned char *bytes, std::size_t size)
{
    return inRgb888(decodeBackgroundCanvas(bytes, size));
}
