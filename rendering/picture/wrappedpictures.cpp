// SPDX-License-Identifier: MIT
#include "rendering/picture/wrappedpictures.h"

#include <climits>

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
const QByteArray mngSignature("\x8aMNG\r\n\x1a\n", 8);
const QByteArray jngSignature("\x8bJNG\r\n\x1a\n", 8);
constexpr int pngHeaderEnd = 8 + 8 + 13; // signature, IHDR length and type, IHDR data

// Qt decodes 16-bit grey to 16 bits, other 16-bit pictures to 64, 8-bit grey and palette
// pictures to 8 and the rest to 32.
int pngBitsPerPixel(quint8 bitDepth, quint8 colorType)
{
    const bool greyOrPalette = colorType == 0 || colorType == 3;
    if (bitDepth == 16)
        return colorType == 0 ? 16 : 64;
    return greyOrPalette ? 8 : 32;
}

// An icon's entries that are PNG pictures; Qt refuses its bitmap entries over 256 pixels.
std::vector<WrappedPicture> iconEntries(HeaderReader &headers, const QByteArray &head)
{
    std::vector<WrappedPicture> entries;
    const int count = littleEndian16(head, 4);
    const QByteArray directory = headers.bytesAt(6, qint64(count) * 16);
    for (int entry = 0; entry + 16 <= directory.size(); entry += 16) {
        const quint32 offset = littleEndian32(directory, entry + 12);
        if (std::optional<WrappedPicture> png = pngHeader(headers.bytesAt(offset, pngHeaderEnd)))
            entries.push_back(*png);
    }
    return entries;
}

// An ICNS file's entries that are PNG pictures: type, length with this header, then the data.
std::vector<WrappedPicture> icnsEntries(HeaderReader &headers)
{
    std::vector<WrappedPicture> entries;
    const qint64 end = headers.size();
    for (qint64 offset = 8; offset + 8 <= end;) {
        const QByteArray entry = headers.bytesAt(offset, 8 + pngHeaderEnd);
        if (entry.size() < 8)
            break;
        const quint32 length = bigEndian32(entry, 4);
        if (length < 8)
            break;
        if (std::optional<WrappedPicture> png = pngHeader(entry.mid(8)))
            entries.push_back(*png);
        offset += length;
    }
    return entries;
}

// The frame and the images an MNG or JNG stream defines (its own header, PNG and JNG headers,
// MNG basis objects), each starting with its width and height, up to the stream's end. libmng
// keeps them at up to 64 bits per pixel.
std::vector<WrappedPicture> mngImages(HeaderReader &headers, bool jng)
{
    std::vector<WrappedPicture> images;
    const qint64 end = headers.size();
    for (qint64 offset = 8; offset + 8 <= end;) {
        const QByteArray chunk = headers.bytesAt(offset, 16);
        if (chunk.size() < 8)
            break;
        const quint32 length = bigEndian32(chunk, 0);
        const QByteArray type = chunk.mid(4, 4);
        const bool sized = type == "MHDR" || type == "IHDR" || type == "JHDR" || type == "BASI";
        if (sized && chunk.size() == 16) {
            const QSize size(int(qMin<quint32>(bigEndian32(chunk, 8), INT_MAX)),
                             int(qMin<quint32>(bigEndian32(chunk, 12), INT_MAX)));
            images.push_back({size, 64});
        }
        if (type == "MEND" || (jng && type == "IEND"))
            break;
        offset += qint64(length) + 12; // length, type, data, CRC
    }
    return images;
}

} // namespace

std::optional<WrappedPicture> pngHeader(const QByteArray &png)
{
    if (png.size() < pngHeaderEnd || !png.startsWith(pngSignature) || png.mid(12, 4) != "IHDR")
        return std::nullopt;
    const quint32 width = bigEndian32(png, 16);
    const quint32 height = bigEndian32(png, 20);
    return WrappedPicture{
        QSize(int(qMin<quint32>(width, INT_MAX)), int(qMin<quint32>(height, INT_MAX))),
        pngBitsPerPixel(quint8(png[24]), quint8(png[25]))};
}

std::vector<WrappedPicture> wrappedPictures(HeaderReader &headers)
{
    const QByteArray head = headers.bytesAt(0, 8);
    if (head.size() < 8)
        return {};
    const bool icon =
        head.startsWith(QByteArray("\0\0\1\0", 4)) || head.startsWith(QByteArray("\0\0\2\0", 4));
    if (icon)
        return iconEntries(headers, head);
    if (head.startsWith("icns"))
        return icnsEntries(headers);
    if (head == mngSignature || head == jngSignature)
        return mngImages(headers, head == jngSignature);
    return {};
}
