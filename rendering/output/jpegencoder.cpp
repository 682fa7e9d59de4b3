// SPDX-License-Identifier: MIT
#include "rendering/output/jpegencoder.h"

#include "rendering/output/jpegcompression.h"

#include <QColorSpace>

// Encodes RGB888 pictures as JPEG by feeding their rows to the shared compressor one at a time. A
// whole picture is checked and then passed on as its shape and a row lookup, the same path that
// callers supplying their own rows take.
bool jpegWritesAsQt(const QImage &card)
{
    return card.format() == QImage::Format_RGB888 && !card.isNull() && card.textKeys().isEmpty() &&
           !card.colorSpace().isValid();
}

bool writeJpeg(const QImage &card, int quality, QIODevice &out, QString &error)
{
    if (card.format() != QImage::Format_RGB888 || card.isNull()) {
        error = QStringLiteral("not an RGB888 picture");
        return false;
    }
    // constScanLine gives the row without detaching, so the picture's pixels are not copied.
    return writeJpegRows(shapeOf(card), quality, out, error,
                         [&card](int row) { return card.constScanLine(row); });
}

bool writeJpegRows(const JpegShape &card, int quality, QIODevice &out, QString &error,
                   const std::function<const uchar *(int row)> &rowAt)
{
    return compressCard(card, quality, out, error, [&rowAt](jpeg_compress_struct &info) {
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            // The library only reads the rows it is given.
            JSAMPROW row = const_cast<JSAMPROW>(rowAt(int(info.next_scanline)));
            // A missing row ends the compression early, with `error` left as it was.
            if (!row)
                return false;
            // This advances next_scanline, which is what moves the loop on.
            jpeg_write_scanlines(&info, &row, 1);
        }
        return true;
    });
}

JpegShape shapeOf(const QImage &card)
{
    return {card.size(), card.dotsPerMeterX(), card.dotsPerMeterY()};
}
