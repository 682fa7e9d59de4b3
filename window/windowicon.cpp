// SPDX-License-Identifier: MIT
#include "window/windowicon.h"

#include "rendering/support/inputfile.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include <png.h>

#include <algorithm>
#include <climits>

namespace {

// Far above any icon's size: 256 x 256 pixels of ARGB, uncompressed, take 256 KiB.
constexpr qint64 largestIconFile = 16 * 1024 * 1024;
// Icons are drawn at most this wide and high; a header claiming more is refused before decoding.
constexpr int largestIconSide = 1024;

bool fitsAnIcon(const QSize &size)
{
    return size.width() <= largestIconSide && size.height() <= largestIconSide;
}

// A PNG decoded with libpng: Qt's reader, even told the format, first loads every image plugin to
// ask whether one reads it, a tenth of the start-up.
QImage decodedPng(const QByteArray &png)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.constData(), std::size_t(png.size())))
        return {};
    if (!fitsAnIcon(QSize(int(std::min<png_uint_32>(image.width, INT_MAX)),
                          int(std::min<png_uint_32>(image.height, INT_MAX))))) {
        png_image_free(&image);
        return {};
    }
    image.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage decoded(int(image.width), int(image.height), QImage::Format_ARGB32);
    if (decoded.isNull() ||
        !png_image_finish_read(&image, nullptr, decoded.bits(), decoded.bytesPerLine(), nullptr)) {
        png_image_free(&image);
        return {};
    }
    return decoded;
}

bool isPng(const QByteArray &bytes)
{
    return bytes.startsWith(QByteArray::fromRawData("\x89PNG\r\n\x1a\n", 8));
}

// Any other picture under that name, read by its content as Qt reads pictures.
QImage decodedByQt(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    return fitsAnIcon(reader.size()) ? reader.read() : QImage();
}

} // namespace

QIcon windowIconFrom(const QString &path)
{
    // Read as every input is, so that a FIFO or a huge file there cannot hold up the start.
    const InputResult<QByteArray> bytes =
        readInputFile(path, largestIconFile, CardProblem::PictureTooLarge);
    if (!bytes)
        return {};
    const QImage image = isPng(*bytes) ? decodedPng(*bytes) : decodedByQt(*bytes);
    if (image.isNull())
        return {};
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}
