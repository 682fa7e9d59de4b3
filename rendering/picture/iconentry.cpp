// SPDX-License-Identifier: MIT
#include "rendering/picture/iconentry.h"

#include "rendering/picture/headerreader.h"

#include <QtEndian>

namespace {

// Turns the first directory entry of an icon or cursor into a picture file that can be decoded by
// itself. iconEntry checks the signature and that the entry count is not zero, bounds the entry's
// offset and length by the device size, then returns an embedded PNG unchanged or passes the bytes
// to asBmpFile, which rewrites the height and prepends a 14-byte file header. A failed check at
// either stage gives nullopt.
constexpr int directoryEntry = 6;
constexpr quint32 plainRgb = 0;
constexpr quint32 bitFields = 3;

// A bitmap entry: an information header, a palette, the colour rows bottom up, then the mask's;
// its header counts the rows of both.
std::optional<QByteArray> asBmpFile(QByteArray bitmap)
{
    if (bitmap.size() < 40)
        return std::nullopt;
    const quint32 headerSize = littleEndian32(bitmap, 0);
    const int depth = littleEndian16(bitmap, 14);
    const quint32 compression = littleEndian32(bitmap, 16);
    const quint32 coloursUsed = littleEndian32(bitmap, 32);
    if (headerSize < 40 || headerSize > quint32(bitmap.size()) || depth == 0 || depth > 32)
        return std::nullopt;
    const qint32 height = qFromLittleEndian<qint32>(bitmap.constData() + 8);
    // Halved to count the colour rows alone: a stored height of 64 becomes 32, and the mask's rows
    // stay behind them as trailing bytes.
    qToLittleEndian<qint32>(height / 2, bitmap.data() + 8);
    const qint64 palette = depth <= 8 ? 4 * qint64(coloursUsed ? coloursUsed : 1u << depth) : 0;
    const qint64 masks = headerSize == 40 && compression == bitFields ? 12 : 0;
    // With a 40-byte header, 8 bits per pixel and no colour count, this is 14 + 40 + 4 * 256 =
    // 1078.
    const qint64 pixels = 14 + qint64(headerSize) + palette + masks;
    if (compression != plainRgb && compression != bitFields)
        return std::nullopt;
    QByteArray file("BM", 2);
    file += QByteArray(12, '\0');
    qToLittleEndian<quint32>(quint32(14 + bitmap.size()), file.data() + 2);
    qToLittleEndian<quint32>(quint32(pixels), file.data() + 10);
    return file + bitmap;
}

} // namespace

std::optional<QByteArray> iconEntry(QIODevice &picture)
{
    HeaderReader headers(picture, picture.pos());
    const QByteArray head = headers.bytesAt(0, directoryEntry + 16);
    const bool icon =
        head.startsWith(QByteArray("\0\0\1\0", 4)) || head.startsWith(QByteArray("\0\0\2\0", 4));
    if (!icon || head.size() < directoryEntry + 16 || littleEndian16(head, 4) == 0)
        return std::nullopt;
    const quint32 length = littleEndian32(head, directoryEntry + 8);
    const quint32 offset = littleEndian32(head, directoryEntry + 12);
    // Widened first, since the sum of two 32-bit values could wrap and pass.
    if (qint64(offset) + length > headers.size())
        return std::nullopt;
    const QByteArray entry = headers.bytesAt(offset, length);
    if (entry.startsWith("\x89PNG\r\n\x1a\n"))
        return entry;
    return asBmpFile(entry);
}
