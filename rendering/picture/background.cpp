// SPDX-License-Identifier: MIT
#include "rendering/picture/background.h"

#include "rendering/picture/decodebudget.h"
#include "rendering/picture/headerscans.h"
#include "rendering/picture/hugepageimage.h"
#include "rendering/picture/jpegdecoder.h"
#include "rendering/picture/pictureformat.h"
#include "rendering/picture/pngrows.h"
#include "rendering/picture/tiffdecoder.h"

#include <QByteArray>
#include <QImageReader>

#include <cstdlib>
#include <limits>

namespace {

// A reader for `format`, or one that recognises the format from the content when it is not
// named; it applies no orientation tag. A named format loads no other format's plugin.
void configure(QImageReader &reader, QIODevice &picture, const QByteArray &format)
{
    reader.setDevice(&picture);
    if (format.isEmpty()) {
        reader.setDecideFormatFromContent(true);
    } else {
        reader.setFormat(format);
        reader.setAutoDetectImageFormat(false);
    }
    reader.setAutoTransform(false);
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
    const QSize reported = reader.size();
    // A BMP stored top row first says so with a negative height, and Qt's reader passes it on;
    // a reader that cannot tell gives an empty QSize.
    const auto magnitude = [](int length) {
        return length == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max()
                                                         : std::abs(length);
    };
    const QSize frame = reported == QSize()
                            ? reported
                            : QSize(magnitude(reported.width()), magnitude(reported.height()));
    return gifScreen.isValid() ? frame.expandedTo(gifScreen) : frame;
}

// A PNG of grey levels, whose colour key Qt turns into a transparent black palette entry.
bool isGreyPng(const QByteArray &head)
{
    const std::optional<WrappedPicture> png = pngHeader(head);
    return png && png->bitsPerPixel == 8 && quint8(head[25]) == 0;
}

// The grey that a grey PNG's colour key stands for, back in its palette entry: transparent
// pixels keep their stored colour.
void restoreKeyedGrey(QImage &grey)
{
    const int levels = grey.colorCount();
    if (grey.format() != QImage::Format_Indexed8 || levels < 2)
        return;
    for (int level = 0; level < levels; ++level) {
        if (qAlpha(grey.color(level)) != 0)
            continue;
        const int value = level * 255 / (levels - 1);
        grey.setColor(level, qRgb(value, value, value));
    }
}

// Qt's TGA reader takes true-colour pictures only, and skips a colour map stored with one by the
// wrong length: the pixels would come from past the map, or a byte at a time from past the end of
// the file, for as long as the map's fields multiply out to.
bool isTgaWithColourMap(const QByteArray &format, const QByteArray &head)
{
    return format == "tga" && head.size() > 1 && head[1] != 0;
}

bool tooLarge(const QSize &size)
{
    return size.isValid() && qint64(size.width()) * size.height() > largestBackgroundPixels;
}

// A PNG that PngRows takes, decoded straight to `format` in huge-page memory; nothing, with the
// picture where it was, for any other.
std::optional<InputResult<QImage>> decodePlainPng(QIODevice &picture, QImage::Format format)
{
    const qint64 start = picture.pos();
    const std::unique_ptr<PngRows> rows = PngRows::start(picture, format);
    if (!rows) {
        if (!picture.seek(start))
            return InputResult<QImage>(CardProblem::Unreadable);
        return std::nullopt;
    }
    return decodeAllRows(*rows, format);
}

} // namespace

InputResult<QImage> decodeBackground(QIODevice &picture, bool *orientationTagged,
                                     BackgroundPixels pixels)
{
    const QByteArray head = picture.peek(29);
    const QByteArray format = pictureFormatOf(head);
    // What the program's own decoders make: what the card is, or what the preview is drawn from.
    const QImage::Format direct =
        pixels == BackgroundPixels::Rgb888 ? QImage::Format_RGB888 : QImage::Format_RGB32;
    if (format == "jpeg")
        return decodeJpeg(picture, orientationTagged, direct);
    if (format == "png") {
        if (std::optional<InputResult<QImage>> png = decodePlainPng(picture, direct)) {
            // Qt's reader reads no orientation from a PNG.
            if (orientationTagged)
                *orientationTagged = false;
            return std::move(*png);
        }
    }
    const qint64 start = picture.pos();
    const QSize gifScreen = gifScreenSize(picture);
    const bool greyPng = isGreyPng(head);
    QImageReader reader;
    configure(reader, picture, format);
    if (const std::optional<CardProblem> problem = embeddedRasterProblem(reader, picture, start))
        return *problem;
    if (isTgaWithColourMap(reader.format(), head))
        return CardProblem::NotAPicture;
    const QSize declared = declaredSize(reader, gifScreen);
    if (tooLarge(declared))
        return CardProblem::PictureTooLarge;
    if (const std::optional<CardProblem> problem =
            decodeCostProblem(reader.format(), reader.imageFormat(), picture, start, declared))
        return *problem;

    if (reader.format() == "tiff") {
        // Qt's reader multiplies the colour by unassociated alpha; libtiff's rows keep it.
        const qint64 at = picture.pos();
        if (!picture.seek(start))
            return CardProblem::Unreadable;
        std::optional<InputResult<QImage>> tiff = decodeTiffWithExtraSamples(
            picture, decodeBudget(qint64(declared.width()) * declared.height()), orientationTagged);
        if (tiff)
            return std::move(*tiff);
        if (!picture.seek(at))
            return CardProblem::Unreadable;
    }
    // Qt's own memory: handed a huge-page picture to decode into, Qt's PNG reader fills it, but
    // the conversions that follow then copy instead of working in place, and cost more than the
    // page faults saved.
    QImage decoded;
    // Qt's BMP reader stops where a short file ends and leaves the rows it did not reach as the
    // memory held before; handed a picture of its size and format, it decodes into that one.
    if (reader.format() == "bmp") {
        decoded = QImage(declared, reader.imageFormat());
        decoded.fill(0);
    }
    if (!reader.read(&decoded) || decoded.isNull())
        return CardProblem::NotAPicture;
    if (greyPng)
        restoreKeyedGrey(decoded);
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
    if (packAsRgb888(picture))
        return picture;
    picture.convertTo(QImage::Format_RGB888);
    if (picture.isNull())
        return CardProblem::OutOfMemory;
    return picture;
}
