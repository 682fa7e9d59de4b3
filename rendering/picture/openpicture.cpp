// SPDX-License-Identifier: MIT
#include "rendering/picture/openpicture.h"

#include "rendering/picture/iconentry.h"
#include "rendering/picture/jpegdecoder.h"
#include "rendering/picture/pictureformat.h"
#include "rendering/picture/pngpixelchunks.h"
#include "rendering/picture/pngrows.h"
#include "rendering/picture/qtpicture.h"

#include <QBuffer>

// Picks a decoder by the picture's leading bytes and wraps the outcome in an OpenedPicture, which
// holds either a row decoder or a function that decodes everything later. openPictureRows tries
// JPEG rows, then PNG rows with Qt over the pixel chunks as fallback, then an icon's first entry,
// and leaves the rest to Qt. Either source is used up once: after takeRows or whole, a further
// whole call gives NotAPicture.
OpenedPicture::OpenedPicture(std::unique_ptr<PictureRows> rows, QImage::Format format,
                             bool orientationTagged)
    : streamed(std::move(rows)), format(format), tagged(orientationTagged)
{}

OpenedPicture::OpenedPicture(WholeDecoder decode) : decode(std::move(decode))
{}

PictureRows *OpenedPicture::rows() const
{
    return streamed.get();
}

std::unique_ptr<PictureRows> OpenedPicture::takeRows()
{
    return std::move(streamed);
}

InputResult<QImage> OpenedPicture::whole()
{
    if (streamed) {
        InputResult<QImage> picture = decodeAllRows(*streamed, format);
        // Frees the row decoder as soon as the image is made, or has failed.
        streamed.reset();
        return picture;
    }
    if (!decode)
        return CardProblem::NotAPicture;
    // Moved out before the call, so the function and whatever it captured are released on return.
    // It writes the orientation into tagged, which is false until then.
    const WholeDecoder once = std::exchange(decode, nullptr);
    return once(&tagged);
}

bool OpenedPicture::orientationTagged() const
{
    return tagged;
}

InputResult<OpenedPicture> openPictureRows(QIODevice &picture, QImage::Format format)
{
    // Peeking leaves the position alone, so each decoder below starts at the picture's first byte.
    const QByteArray named = pictureFormatOf(picture.peek(29));
    if (named == "jpeg") {
        bool tagged = false;
        InputResult<JpegRows> jpeg = JpegRows::start(picture, &tagged, format);
        if (!jpeg)
            return jpeg.failure();
        return OpenedPicture(std::make_unique<JpegRows>(std::move(*jpeg)), format, tagged);
    }
    if (named == "png") {
        const qint64 start = picture.pos();
        // Qt's reader reads no orientation from a PNG.
        if (std::unique_ptr<PngRows> rows = PngRows::start(picture, format))
            return OpenedPicture(std::move(rows), format, false);
        // The attempt at rows may have moved the device, and the chunk reader has to begin at the
        // signature.
        if (!picture.seek(start))
            return CardProblem::Unreadable;
        InputResult<std::unique_ptr<PngPixelChunks>> chunks = PngPixelChunks::open(picture);
        if (!chunks)
            return chunks.failure();
        // std::function needs a copyable callable, which a captured unique_ptr would prevent.
        std::shared_ptr<PngPixelChunks> kept = std::move(*chunks);
        return OpenedPicture([kept](bool *) { return decodeWithQt(*kept, "png", nullptr); });
    }
    if (std::optional<QByteArray> entry = iconEntry(picture)) {
        // The entry is a picture file of its own, opened as any other when it is decoded.
        return OpenedPicture([entry = std::move(*entry), format](bool *) mutable {
            // The buffer works on the lambda's own copy of the entry, and both outlive the nested
            // picture, which is decoded whole before returning.
            QBuffer buffer(&entry);
            buffer.open(QIODevice::ReadOnly);
            InputResult<OpenedPicture> opened = openPictureRows(buffer, format);
            if (!opened)
                return InputResult<QImage>(opened.failure());
            return opened->whole();
        });
    }
    return OpenedPicture([&picture, named](bool *orientationTagged) {
        return decodeWithQt(picture, named, orientationTagged);
    });
}
