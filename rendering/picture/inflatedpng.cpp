// SPDX-License-Identifier: MIT
#include "rendering/picture/inflatedpng.h"

#include "rendering/picture/decodebudget.h"
#include "rendering/picture/headerreader.h"
#include "rendering/picture/pngfilters.h"

#include <QtEndian>

#include <libdeflate.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace {

// Inflates a PNG's whole image data in one call, then gives its rows out in order.
// InflatedPng::inflate applies the size and budget limits, reads the IDAT chunks into one buffer,
// has packImageData verify and join them, and decompresses the result into a buffer of exactly the
// expected size. A failure on that path returns null before an object exists. Afterwards read
// unfilters each row in place and storePixels converts it, with rowsRead marking the next row.
std::atomic<qint64> smallestInflated{1 << 20};

struct FreeDecompressor
{
    void operator()(libdeflate_decompressor *decompressor) const
    {
        libdeflate_free_decompressor(decompressor);
    }
};

// The CRC covers the four type bytes and the data but not the length field, so it starts at byte 4
// and the stored value follows at 8 + length. The caller must have checked that length + 12 bytes
// are there.
bool crcHolds(const uchar *chunk, quint32 length)
{
    return libdeflate_crc32(0, chunk + 4, 4 + std::size_t(length)) ==
           qFromBigEndian<quint32>(chunk + 8 + length);
}

// Packs the data of the IDAT chunks in `chunks` (`length` bytes, then an IEND) to their start;
// the data's length, or -1 when a chunk is not what the layout said or its CRC is wrong.
qint64 packImageData(uchar *chunks, qint64 length)
{
    qint64 packed = 0;
    qint64 offset = 0;
    while (offset < length) {
        const quint32 dataLength = qFromBigEndian<quint32>(chunks + offset);
        // The length is tested first, so that the type and CRC reads stay inside the buffer.
        if (length - offset < 12 + qint64(dataLength) ||
            std::memcmp(chunks + offset + 4, "IDAT", 4) != 0 ||
            !crcHolds(chunks + offset, dataLength))
            return -1;
        // Source and destination can overlap, hence memmove. With two chunks of 100 bytes, the
        // first moves from 8 to 0 and the second from 120 to 100; the write position never passes
        // the chunk being read, so later headers are still intact.
        std::memmove(chunks + packed, chunks + offset + 8, dataLength);
        packed += dataLength;
        offset += 12 + qint64(dataLength);
    }
    const uchar *end = chunks + length;
    if (qFromBigEndian<quint32>(end) != 0 || std::memcmp(end + 4, "IEND", 4) != 0 ||
        !crcHolds(end, 0))
        return -1;
    return packed;
}

// Checks the leading filter byte of every row before any is given out, because read has no way to
// report a bad one halfway through the picture.
bool knownFilters(const uchar *rows, std::size_t rowLength, int height)
{
    for (int y = 0; y < height; ++y) {
        if (rows[std::size_t(y) * rowLength] > lastPngFilter)
            return false;
    }
    return true;
}

} // namespace

std::unique_ptr<InflatedPng> InflatedPng::inflate(QIODevice &picture, qint64 start,
                                                  const PngChunks &chunks, QSize size, int channels,
                                                  QImage::Format format)
{
    if (!chunks.imageDataLast || size.isEmpty())
        return nullptr;
    // One filter byte precedes the samples: a row 1000 pixels wide with 3 channels takes 3001
    // bytes.
    const std::size_t rowLength = 1 + std::size_t(size.width()) * std::size_t(channels);
    const qint64 inflatedBytes = qint64(rowLength) * size.height();
    // Deflate's stored blocks add five bytes to 65,535; a stream longer than that holds more
    // than the rows.
    const qint64 deflatedBytes = chunks.imageDataBytes;
    // The stream and its rows are held beside the whole picture they are decoded into.
    const qint64 pixels = qint64(size.width()) * size.height();
    const qint64 pictureBytes = pixels * (format == QImage::Format_RGB888 ? 3 : 4);
    // For 1000 x 1000 RGB the rows take 3,001,000 bytes, so a stream above 3,005,025 is turned
    // down. The budget must cover the stream, the rows and the final picture together.
    if (deflatedBytes < smallestInflated.load() ||
        deflatedBytes > inflatedBytes + inflatedBytes / 1000 + 1024 ||
        deflatedBytes + inflatedBytes + pictureBytes > decodeBudget(pixels))
        return nullptr;

    const qint64 span = chunks.imageDataEnd - chunks.imageDataStart;
    // The 12 extra bytes hold the chunk after the image data, an empty IEND: length, type and CRC.
    // packImageData relies on them being there.
    HugePageBytes deflated = hugePageBytes(std::size_t(span + 12));
    if (!deflated)
        return nullptr;
    {
        HeaderReader headers(picture, start);
        QIODevice *from = headers.from(chunks.imageDataStart);
        if (!from || from->read(reinterpret_cast<char *>(deflated.get()), span + 12) != span + 12)
            return nullptr;
    }
    const qint64 streamBytes = packImageData(deflated.get(), span);
    if (streamBytes < 0)
        return nullptr;

    HugePageBytes rows = hugePageBytes(std::size_t(inflatedBytes));
    const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(
        libdeflate_alloc_decompressor());
    if (!rows || !decompressor)
        return nullptr;
    std::size_t read = 0;
    std::size_t written = 0;
    // Success alone is not enough, since the call also accepts a stream that ends early or leaves
    // input over. Both counts must match exactly; rows beyond the expected size do not fit the
    // buffer and fail the call.
    if (libdeflate_zlib_decompress_ex(decompressor.get(), deflated.get(), std::size_t(streamBytes),
                                      rows.get(), std::size_t(inflatedBytes), &read,
                                      &written) != LIBDEFLATE_SUCCESS ||
        read != std::size_t(streamBytes) || written != std::size_t(inflatedBytes) ||
        !knownFilters(rows.get(), rowLength, size.height()))
        return nullptr;
    return std::make_unique<InflatedPng>(std::move(rows), size, channels, format);
}

// Swaps the threshold in one atomic step, so the returned value is the one replaced and can be
// passed back to restore it.
qint64 setSmallestInflated(qint64 bytes)
{
    return smallestInflated.exchange(bytes);
}

InflatedPng::InflatedPng(HugePageBytes rows, QSize size, int channels, QImage::Format format)
    : rows(std::move(rows)), size(size), channels(channels), format(format)
{}

// In RGB32 the source advances by the channel count, so a fourth sample is skipped and qRgb makes
// the pixel opaque. RGB888 copies three-channel rows whole and drops every fourth sample
// otherwise.
void InflatedPng::storePixels(const uchar *samples, uchar *pixels) const
{
    const int width = size.width();
    if (format == QImage::Format_RGB32) {
        auto *pixel = reinterpret_cast<QRgb *>(pixels);
        for (int x = 0; x < width; ++x, samples += channels)
            pixel[x] = qRgb(samples[0], samples[1], samples[2]);
    } else if (channels == 3) {
        std::memcpy(pixels, samples, std::size_t(width) * 3);
    } else {
        for (int x = 0; x < width; ++x, samples += 4, pixels += 3) {
            pixels[0] = samples[0];
            pixels[1] = samples[1];
            pixels[2] = samples[2];
        }
    }
}

// Continues where the last call stopped. Asking for more rows than are left fails before anything
// is written or rowsRead moves.
bool InflatedPng::read(uchar *first, qint64 stride, int count)
{
    if (count < 0 || count > size.height() - rowsRead)
        return false;
    const std::size_t samples = std::size_t(size.width()) * std::size_t(channels);
    const std::size_t rowLength = 1 + samples;
    // PNG filters treat the row above the first as zeros, so this is filled only while no row has
    // been read.
    const std::vector<uchar> zeros(rowsRead == 0 ? samples : 0);
    for (int done = 0; done < count; ++done, ++rowsRead) {
        uchar *row = rows.get() + std::size_t(rowsRead) * rowLength;
        // The row before was unfiltered in place by an earlier step, which is what the filters
        // need; the + 1 skips its filter byte.
        const uchar *prior = rowsRead == 0 ? zeros.data() : row - rowLength + 1;
        unfilterPngRow(row, prior, samples, channels);
        storePixels(row + 1, first + done * stride);
    }
    return true;
}
