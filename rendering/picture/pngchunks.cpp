// SPDX-License-Identifier: MIT
#include "rendering/picture/pngchunks.h"

#include "rendering/picture/headerreader.h"

namespace {

// More chunks than a picture is written with; a file of tiny chunks is left to the whole decode.
constexpr int mostChunks = 100'000;

} // namespace

std::optional<PngChunks> plainPngChunks(QIODevice &picture, qint64 start)
{
    HeaderReader headers(picture, start);
    if (headers.bytesAt(0, 8) != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return std::nullopt;
    PngChunks chunks;
    bool inImageData = false;
    bool imageDataSplit = false;
    qint64 offset = 8;
    for (int chunk = 0; chunk < mostChunks; ++chunk) {
        const QByteArray header = headers.bytesAt(offset, 8);
        // The file ends before IEND: what was found so far is returned, with imageDataLast still
        // false.
        if (header.size() < 8)
            return chunks;
        const QByteArray type = header.mid(4);
        const qint64 length = bigEndian32(header, 0);
        if (type == "IEND") {
            // An IDAT must come directly before IEND, so a pHYs between them also leaves this
            // false.
            chunks.imageDataLast = inImageData && !imageDataSplit && length == 0;
            return chunks;
        }
        if (type != "IHDR" && type != "IDAT" && type != "pHYs")
            return std::nullopt;
        if (type == "IDAT") {
            // An end of zero means no IDAT yet, as any chunk's end lies past the signature. A
            // later IDAT after another chunk marks the data as split.
            if (chunks.imageDataEnd == 0)
                chunks.imageDataStart = offset;
            else if (!inImageData)
                imageDataSplit = true;
            inImageData = true;
            chunks.imageDataBytes += length;
            chunks.imageDataEnd = offset + 12 + length;
        } else {
            inImageData = false;
        }
        // Length, type and checksum take 12 bytes: a 13-byte IHDR at 8 puts the next chunk at 33.
        offset += 12 + length;
    }
    return std::nullopt;
}
