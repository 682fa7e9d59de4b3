#include "background.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <limits>

namespace {

// A reader that recognises the format from the content and applies no orientation tag.
void configure(QImageReader &reader, QIODevice &picture)
{
    reader.setDevice(&picture);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
}

// A picture held in memory, wrapped without copying.
class MemoryPicture
{
public:
    MemoryPicture(const unsigned char *bytes, std::size_t size)
        : data(QByteArray::fromRawData(reinterpret_cast<const char *>(bytes),
                                       static_cast<int>(size))),
          buffer(&data)
    {
        buffer.open(QIODevice::ReadOnly);
    }

    QIODevice &device() { return buffer; }

private:
    QByteArray data;
    QBuffer buffer;
};

bool fitsInAByteArray(std::size_t size)
{
    return size <= static_cast<std::size_t>(std::numeric_limits<int>::max());
}

// The logical screen of a GIF: a 40-byte GIF can ask for one of a billion pixels. Read before
// the reader moves through the picture.
QSize gifScreenSize(QIODevice &picture)
{
    const QByteArray head = picture.peek(10);
    if (head.size() < 10 || (!head.startsWith("GIF87a") && !head.startsWith("GIF89a")))
        return {};
    const auto byte = [&head](int index) { return static_cast<unsigned char>(head[index]); };
    return {byte(6) | byte(7) << 8, byte(8) | byte(9) << 8};
}

// Qt's reader reports a GIF's first frame as its size but decodes it onto the logical screen,
// taking the frame's height or width where the screen has none.
QSize declaredSize(QImageReader &reader, const QSize &gifScreen)
{
    const QSize frame = reader.size();
    return gifScreen.isValid() ? frame.expandedTo(gifScreen) : frame;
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
    MemoryPicture picture(bytes, size);
    const QSize gifScreen = gifScreenSize(picture.device());
    QImageReader reader;
    configure(reader, picture.device());
    return declaredSize(reader, gifScreen);
}

InputResult<QImage> decodeBackgroundCanvas(QIODevice &picture, bool *orientationTagged)
{
    const QSize gifScreen = gifScreenSize(picture);
    QImageReader reader;
    configure(reader, picture);
    if (tooLarge(declaredSize(reader, gifScreen)))
        return CardProblem::PictureTooLarge;

    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull())
        return CardProblem::NotAPicture;
    if (orientationTagged)
        *orientationTagged = reader.transformation() != QImageIOHandler::TransformationNone;
    // A decoder may still make a larger picture than the header said.
    if (tooLarge(decoded.size()))
        return CardProblem::PictureTooLarge;
    // Straight (not premultiplied) alpha only: its colour channels are the stored colour.
    const bool straight32 =
        decoded.format() == QImage::Format_RGB32 || decoded.format() == QImage::Format_ARGB32;
    decoded.convertTo(straight32 ? QImage::Format_RGB32 : QImage::Format_RGB888);
    if (decoded.isNull())
        return CardProblem::OutOfMemory;
    return decoded;
}

InputResult<QImage> inRgb888(QImage picture)
{
    picture.convertTo(QImage::Format_RGB888);
    if (picture.isNull())
        return CardProblem::OutOfMemory;
    return picture;
}

std::optional<QImage> decodeBackground(const unsigned char *bytes, std::size_t size)
{
    if (!fitsInAByteArray(size))
        return std::nullopt;
    MemoryPicture picture(bytes, size);
    InputResult<QImage> canvas = decodeBackgroundCanvas(picture.device());
    if (!canvas)
        return std::nullopt;
    return inRgb888(std::move(*canvas));
}
