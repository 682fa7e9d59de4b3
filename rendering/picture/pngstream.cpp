// SPDX-License-Identifier: MIT
#include "rendering/picture/pngstream.h"

#include "rendering/picture/headerreader.h"
#include "rendering/support/cdeleter.h"

#include <zlib.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

using Inflater = std::unique_ptr<z_stream, CDeleter<&inflateEnd>>;

int channelsOf(quint8 colorType)
{
    switch (colorType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        // Grey, palette and unknown colour types count as one channel.
        return 1;
    }
}

// One interlace pass, or the whole picture: where it starts and the steps between its pixels.
struct Pass
{
    int x, y, dx, dy;
};
constexpr Pass wholePicture{0, 0, 1, 1};
// A sixteenth of the range leaves room to add up seven capped passes, and then the caller's extra
// eighth and 1 MiB, without overflow.
constexpr qint64 mostBytes = std::numeric_limits<qint64>::max() / 16;
constexpr Pass adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// Columns and rows are rounded up. For a 10 by 10 RGB picture, the pass {4, 0, 8, 8} has (10 - 4 +
// 7) / 8 = 1 column and 17 / 8 = 2 rows of 1 + 3 bytes, 8 in all.
qint64 passBytes(const Pass &pass, qint64 width, qint64 height, qint64 bitsPerPixel)
{
    const qint64 columns = width > pass.x ? (width - pass.x + pass.dx - 1) / pass.dx : 0;
    const qint64 rows = height > pass.y ? (height - pass.y + pass.dy - 1) / pass.dy : 0;
    // A pass without columns stores no rows, so not even their filter bytes may be counted.
    if (columns == 0)
        return 0;
    const qint64 rowBytes = 1 + (columns * bitsPerPixel + 7) / 8;
    // No header's rows come near this; a damaged one's are left to overflow nothing.
    return rows > mostBytes / rowBytes ? mostBytes : rows * rowBytes;
}

} // namespace

std::optional<qint64> pngRowBytes(const QByteArray &header)
{
    // The 29 bytes reach just past the interlace byte at 28, the last one read below.
    if (header.size() < 29 || !header.startsWith("\x89PNG\r\n\x1a\n") ||
        header.mid(12, 4) != "IHDR")
        return std::nullopt;
    const qint64 width = bigEndian32(header, 16);
    const qint64 height = bigEndian32(header, 20);
    const qint64 bitsPerPixel = qint64(quint8(header[24])) * channelsOf(quint8(header[25]));
    if (header[28] == 0)
        return passBytes(wholePicture, width, height, bitsPerPixel);
    qint64 bytes = 0;
    for (const Pass &pass : adam7)
        bytes += passBytes(pass, width, height, bitsPerPixel);
    return bytes;
}

bool pngStreamRunsPastItsRows(QIODevice &picture, qint64 start)
{
    HeaderReader headers(picture, start);
    const std::optional<qint64> rowBytes = pngRowBytes(headers.bytesAt(0, 29));
    // A 100 by 100 RGB picture needs 100 * 301 = 30,100 bytes, so the limit is 30,100 + 3,762 +
    // 1,048,576 = 1,082,438.
    if (!rowBytes)
        return false;
    // A row or two more is a damaged picture libpng still reads, as Qt's reader does.
    const qint64 most = *rowBytes + *rowBytes / 8 + (1 << 20);
    z_stream stream{};
    if (inflateInit2(&stream, MAX_WBITS) != Z_OK)
        return false;
    // Owned only once inflateInit2() has succeeded; every return below then ends the stream.
    const Inflater inflater(&stream);
    bool inImageData = false;
    std::vector<char> input(1 << 16);
    std::vector<char> output(1 << 16);
    // No bound is needed on the offset: past the picture's end the header comes back short and the
    // walk returns.
    for (qint64 offset = 8;;) {
        const QByteArray header = headers.bytesAt(offset, 8);
        if (header.size() < 8)
            return false;
        const qint64 length = bigEndian32(header, 0);
        if (header.mid(4) != "IDAT") {
            if (inImageData)
                return false; // libpng reads no image data past another chunk
            offset += 12 + length;
            continue;
        }
        // Consecutive IDAT chunks carry one zlib stream, so the inflater's state and its total_out
        // run on from chunk to chunk.
        inImageData = true;
        QIODevice *data = headers.from(offset + 8);
        for (qint64 left = length; left > 0;) {
            const qint64 got =
                data ? data->read(input.data(), qMin<qint64>(left, qint64(input.size()))) : -1;
            if (got <= 0)
                return false;
            left -= got;
            stream.next_in = reinterpret_cast<Bytef *>(input.data());
            stream.avail_in = uInt(got);
            // Each round overwrites the output, as only the count of bytes matters; memory stays
            // at two 64 KiB buffers however much is inflated.
            while (stream.avail_in > 0) {
                stream.next_out = reinterpret_cast<Bytef *>(output.data());
                stream.avail_out = uInt(output.size());
                const int status = inflate(&stream, Z_NO_FLUSH);
                // Checked before the status, so a stream that passes the limit in the very call
                // that ends it is still reported.
                if (qint64(stream.total_out) > most)
                    return true;
                if (status != Z_OK)
                    return false; // the stream's end, or damage
            }
        }
        offset += 12 + length;
    }
}
