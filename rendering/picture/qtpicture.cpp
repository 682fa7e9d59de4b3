// SPDX-License-Identifier: MIT
#include "rendering/picture/qtpicture.h"

#include "rendering/picture/bmpchannels.h"
#include "rendering/picture/conversionhere.h"
#include "rendering/picture/decodebudget.h"
#include "rendering/picture/decodermessages.h"
#include "rendering/picture/pngstream.h"
#include "rendering/picture/tiffdecoder.h"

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

bool tooLarge(const QSize &size)
{
    return size.isValid() && qint64(size.width()) * size.height() > largestBackgroundPixels;
}

} // namespace

InputResult<QImage> decodeWithQt(QIODevice &picture, const QByteArray &format,
                                 bool *orientationTagged)
{
    silenceDecoderMessages();
    const qint64 start = picture.pos();
    const QSize gifScreen = gifScreenSize(picture);
    const QByteArray head = picture.peek(66);
    QImageReader reader;
    configure(reader, picture, format);
    if (const std::optional<CardProblem> problem = embeddedRasterProblem(reader, picture, start))
        return *problem;
    // Qt's TGA reader reads what the format says wrongly: an image ID shifts the pixels, a
    // colour map is skipped by the wrong length.
    if (reader.format() == "tga")
        return CardProblem::NotAPicture;
    const QSize declared = declaredSize(reader, gifScreen);
    if (tooLarge(declared))
        return CardProblem::PictureTooLarge;
    if (const std::optional<CardProblem> problem =
            decodeCostProblem(reader.format(), reader.imageFormat(), picture, start, declared))
        return *problem;
    if (reader.format() == "png" && pngStreamRunsPastItsRows(picture, start))
        return CardProblem::PictureTooLarge;

    if (reader.format() == "tiff") {
        // Qt's reader multiplies the colour by unassociated alpha, and leaves rows of planar
        // 16-bit pictures unwritten; libtiff's rows keep what is stored.
        const qint64 at = picture.pos();
        if (!picture.seek(start))
            return CardProblem::Unreadable;
        std::optional<InputResult<QImage>> tiff = decodeTiffRows(
            picture, decodeBudget(qint64(declared.width()) * declared.height()), orientationTagged);
        if (tiff)
            return std::move(*tiff);
        if (!picture.seek(at))
            return CardProblem::Unreadable;
    }
    // Handed a picture of its size and format, a reader decodes into that one.
    QImage decoded;
    if (declared.isValid() && !declared.isEmpty() &&
        reader.imageFormat() > QImage::Format_Invalid &&
        reader.imageFormat() < QImage::NImageFormats) {
        decoded = QImage(declared, reader.imageFormat());
        if (decoded.isNull())
            return CardProblem::OutOfMemory;
        decoded.fill(0);
    }
    if (!reader.read(&decoded) || decoded.isNull())
        return CardProblem::NotAPicture;
    if (orientationTagged)
        *orientationTagged = reader.transformation() != QImageIOHandler::TransformationNone;
    // A decoder may still make a larger picture than the header said.
    if (tooLarge(decoded.size()))
        return CardProblem::PictureTooLarge;
    if (reader.format() == "bmp")
        spreadBmpChannels(head, decoded);
    // Straight (not premultiplied) alpha only: its colour channels are the stored colour.
    if (decoded.format() == QImage::Format_RGB32 || decoded.format() == QImage::Format_ARGB32) {
        makeOpaqueHere(decoded);
        return withoutText(std::move(decoded));
    }
    decoded = convertedHere(decoded, QImage::Format_RGB888);
    if (decoded.isNull())
        return CardProblem::OutOfMemory;
    return decoded;
}
