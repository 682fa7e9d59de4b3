// SPDX-License-Identifier: MIT
#include "rendering/output/previewstream.h"

#include <QtEndian>

#include <array>
#include <cstring>
#include <limits>

namespace {

// Builds a whole BMP in one byte array: a 54-byte header block, then the pixel rows, flipped top
// to bottom and reordered from RGB to BGR. The total size is worked out first, because both the
// allocation and the header fields depend on it.
constexpr int fileHeaderSize = 14;
constexpr int infoHeaderSize = 40;
constexpr int headersSize = fileHeaderSize + infoHeaderSize;

// One row of the card as BMP's blue, green, red bytes.
void writeRow(const QImage &card, int y, char *bgr)
{
    const int width = card.width();
    if (card.format() == QImage::Format_RGB888) {
        const uchar *rgb = card.constScanLine(y);
        for (int x = 0; x < width; ++x, rgb += 3, bgr += 3) {
            bgr[0] = char(rgb[2]);
            bgr[1] = char(rgb[1]);
            bgr[2] = char(rgb[0]);
        }
        return;
    }
    const auto *pixel = reinterpret_cast<const QRgb *>(card.constScanLine(y));
    for (int x = 0; x < width; ++x, bgr += 3) {
        bgr[0] = char(qBlue(pixel[x]));
        bgr[1] = char(qGreen(pixel[x]));
        bgr[2] = char(qRed(pixel[x]));
    }
}

} // namespace

// Written here rather than by QImageWriter: Qt 5's writer loads every image plugin to ask whether
// one would rather write BMP, which the window's start would pay for.
QByteArray encodePreviewStream(QImage card)
{
    if (card.isNull())
        return {};
    // A preview is scaled in 32-bit pixels and a card is RGB888: both are read as they are.
    if (card.format() != QImage::Format_RGB888 && card.format() != QImage::Format_RGB32)
        card.convertTo(QImage::Format_RGB32);
    const qint64 rowBytes = (qint64(card.width()) * 3 + 3) & ~qint64(3);
    const qint64 pixelBytes = rowBytes * card.height();
    if (card.isNull() || headersSize + pixelBytes > std::numeric_limits<int>::max())
        return {};

    // Put together apart from the stream: GCC's overflow check misreads writes into a new
    // QByteArray's data().
    std::array<char, headersSize> headers{};
    char *header = headers.data();
    header[0] = 'B';
    header[1] = 'M';
    qToLittleEndian<quint32>(quint32(headersSize + pixelBytes), header + 2);
    qToLittleEndian<quint32>(headersSize, header + 10);
    char *info = header + fileHeaderSize;
    qToLittleEndian<quint32>(infoHeaderSize, info);
    qToLittleEndian<quint32>(quint32(card.width()), info + 4);
    qToLittleEndian<quint32>(quint32(card.height()), info + 8); // positive: bottom-up rows
    qToLittleEndian<quint16>(1, info + 12);                     // planes
    qToLittleEndian<quint16>(24, info + 14);                    // bits per pixel, BI_RGB
    qToLittleEndian<quint32>(quint32(pixelBytes), info + 20);
    qToLittleEndian<quint32>(2835, info + 24); // 72 dpi, in pixels per metre
    qToLittleEndian<quint32>(2835, info + 28);
    QByteArray stream(int(headersSize + pixelBytes), Qt::Uninitialized);
    stream.replace(0, headersSize, headers.data(), headersSize);

    const qint64 padding = rowBytes - qint64(card.width()) * 3;
    for (int y = 0; y < card.height(); ++y) {
        char *row = stream.data() + headersSize + qint64(card.height() - 1 - y) * rowBytes;
        writeRow(card, y, row);
        std::memset(row + rowBytes - padding, 0, std::size_t(padding));
    }
    return stream;
}
