// SPDX-License-Identifier: MIT
#include "rendering/picture/conversionhere.h"

#include "rendering/picture/hugepageimage.h"

#include <QColorSpace>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Qt converts a picture of fewer than twice this many bytes on the calling thread.
constexpr qint64 unsharedBytes = 1 << 16;

// A colour table is not among what is copied: a caller that needs one sets it.
void keepMetadata(const QImage &from, QImage &to)
{
    to.setDotsPerMeterX(from.dotsPerMeterX());
    to.setDotsPerMeterY(from.dotsPerMeterY());
    to.setColorSpace(from.colorSpace());
}

// Cleanup function of the image withoutText() makes: deletes the heap QImage whose pixels that
// image borrowed, once its last copy is gone.
void releaseHeld(void *held)
{
    std::unique_ptr<QImage> released(static_cast<QImage *>(held));
}

} // namespace

QImage convertedHere(const QImage &picture, QImage::Format format)
{
    QImage converted = hugePageImage(picture.width(), picture.height(), format);
    if (converted.isNull())
        return {};
    const qint64 widest = std::max(picture.bytesPerLine(), converted.bytesPerLine());
    // Measured by the longer of the two lines, so that neither side of a band of several rows
    // exceeds the limit: lines of 16000 bytes give 65536 / 16000 = 4 rows. At least one row, or
    // the loop would not advance.
    const int bandRows = int(std::max<qint64>(1, unsharedBytes / widest));
    const QVector<QRgb> colours = picture.colorTable();
    // The picture is only read: constBits() never copies it.
    const uchar *from = picture.constBits();
    uchar *to = const_cast<uchar *>(converted.constBits());
    for (int top = 0; top < picture.height(); top += bandRows) {
        const int rows = std::min(bandRows, picture.height() - top);
        // Wraps the picture's own rows without copying them; the source's line length is passed on
        // so that padded rows line up.
        QImage band(from + qint64(top) * picture.bytesPerLine(), picture.width(), rows,
                    picture.bytesPerLine(), picture.format());
        // The wrapper knows only the pixels: indexed ones would have no colours without the table.
        if (!colours.isEmpty())
            band.setColorTable(colours);
        const QImage done = band.convertToFormat(format);
        // Copied row by row because the two line lengths may differ; a longer line from Qt would
        // run into the next row, so the conversion is given up instead.
        if (done.isNull() || done.bytesPerLine() > converted.bytesPerLine())
            return {};
        for (int row = 0; row < rows; ++row)
            std::memcpy(to + qint64(top + row) * converted.bytesPerLine(), done.constScanLine(row),
                        std::size_t(done.bytesPerLine()));
    }
    keepMetadata(picture, converted);
    return converted;
}

void makeOpaqueHere(QImage &picture)
{
    if (picture.format() != QImage::Format_ARGB32 && picture.format() != QImage::Format_RGB32)
        return;
    for (int y = 0; y < picture.height(); ++y) {
        auto *pixel = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            pixel[x] |= 0xFF000000;
    }
    // Both formats have the same 32-bit layout, so only the label changes and no pixel moves.
    picture.reinterpretAsFormat(QImage::Format_RGB32);
}

QImage withoutText(QImage picture)
{
    if (picture.textKeys().isEmpty())
        return picture;
    // Moved to the heap so that the pixels outlive this call, for as long as `plain` or a copy of
    // it uses them.
    auto held = std::make_unique<QImage>(std::move(picture));
    uchar *bits = held->bits();
    QImage plain(bits, held->width(), held->height(), held->bytesPerLine(), held->format(),
                 &releaseHeld, held.get());
    // `held` still owns the picture here, so it is returned with its text and the heap object is
    // freed.
    if (plain.isNull())
        return *held;
    plain.setColorTable(held->colorTable());
    keepMetadata(*held, plain);
    // From here releaseHeld() deletes the object; keeping it in the unique_ptr as well would
    // delete it twice.
    held.release();
    return plain;
}
