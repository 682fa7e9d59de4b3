// SPDX-License-Identifier: MIT
#include "rendering/output/previewstream.h"

#include <QtEndian>

#include <array>
#include <limits>

namespace {

// Builds a whole BMP in one byte array: a 54-byte header block, then the pixel rows, flipped top
// to bottom and reordered from RGB to BGR. The total size is worked out first, because both the
// allocation and the header fields depend on it.
constexpr int fileHeaderSize = 14;
constexpr int infoHeaderSize = 40;
constexpr int headersSize = fileHeaderSize + infoHeaderSize;

} // namespace

QByteArray encodePreviewStream(const QImage &card)
{
    if (card.isNull() || card.format() != QImage::Format_RGB888)
        return {};
    // BMP rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes of pixels and a
    // row of 16. The 64-bit arithmetic keeps large sizes from overflowing before the check below.
    const qint64 rowBytes = (qint64(card.width()) * 3 + 3) & ~qint64(3);
    const qint64 pixelBytes = rowBytes * card.height();
    if (headersSize + pixelBytes > std::numeric_limits<int>::max())
        return {};

    // Left uninitialized because the headers, pixels and padding together overwrite every byte.
    QByteArray stream(int(headersSize + pixelBytes), Qt::Uninitialized);
    std::array<char, headersSize> headers{};
    char *header = headers.data();
    header[0] = 'B';
    header[1] = 'M';
    qToLittleEndian<quint32>(quint32(headersSize + pixelBytes), header + 2);
    qToLittleEndian<quint32>(0, header + 6);
    qToLittleEndian<quint32>(headersSize, header + 10);
    char *info = header + fileHeaderSize;
    qToLittleEndian<quint32>(infoHeaderSize, info);
    qToLittleEndian<quint32>(quint32(card.width()), info + 4);
    qToLittleEndian<quint32>(quint32(card.height()), info + 8); // positive: bottom-up rows
    qToLittleEndian<quint16>(1, info + 12);                     // planes
    qToLittleEndian<quint16>(24, info + 14);                    // bits per pixel
    qToLittleEndian<quint32>(0, info + 16);                     // BI_RGB, uncompressed
    qToLittleEndian<quint32>(quint32(pixelBytes), info + 20);
    qToLittleEndian<quint32>(2835, info + 24); // 72 dpi, in pixels per metre
    qToLittleEndian<quint32>(2835, info + 28);
    qToLittleEndian<quint32>(0, info + 32);
    qToLittleEndian<quint32>(0, info + 36);

    stream.replace(0, headersSize, headers.data(), headersSize);

    const int width = card.width();
    for (int y = 0; y < card.height(); ++y) {
        const uchar *rgb = card.constScanLine(y);
        // The card's top row goes last: with a height of 4, row 0 starts three rows past the
        // headers.
        char *bgr = stream.data() + headersSize + qint64(card.height() - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x, rgb += 3, bgr += 3) {
            bgr[0] = char(rgb[2]);
            bgr[1] = char(rgb[1]);
            bgr[2] = char(rgb[0]);
        }
        // bgr now stands just past the row's last pixel, so this zeroes the bytes left up to
        // rowBytes, one at a width of 5 and none at 4.
        for (qint64 pad = qint64(width) * 3; pad < rowBytes; ++pad)
            *bgr++ = 0;
    }
    return stream;
}
