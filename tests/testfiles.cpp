// SPDX-License-Identifier: MIT
#include "tests/testfiles.h"

#include "tests/systemfaults.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <tiffio.h>
#include <zlib.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Makes the tests' input files, byte by byte where a file must declare something odd, through Qt's
// writers or libtiff where an ordinary one will do, and places files, links and FIFOs on disk.
// Small helpers write integers in either byte order, deflate zeros and frame chunks or segments;
// the fixtures build on them, so that lengths and checksums follow from the data. A picture that
// cannot be built ends the process by qFatal. A test file that cannot be written is recorded as a
// test failure, and its path is returned all the same.
QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Keeps the lowest `size` bytes, at most 4: 0x0118 in two bytes is 18 01.
QByteArray littleEndian(quint32 value, int size)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes.left(size);
}

// `length` zero bytes as raw deflate blocks that end on a byte boundary with no history: copies
// of them can follow one another in one stream.
QByteArray deflatedZeros(qint64 length)
{
    z_stream stream{};
    // Negative window bits ask for raw deflate, without zlib's header and checksum, which the
    // callers write around the joined blocks themselves.
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("cannot start deflating");
    const QByteArray zeros(int(length), '\0');
    // The 64 bytes leave room for the flush marker beyond deflate's own bound.
    QByteArray out(int(deflateBound(&stream, uLong(length))) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
    stream.avail_in = uInt(zeros.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    // Z_FINISH would mark the last block as final, and a reader would stop there. A full flush
    // leaves the stream open, ends on a whole byte and forgets the history.
    if (deflate(&stream, Z_FULL_FLUSH) != Z_OK || stream.avail_in != 0)
        qFatal("cannot deflate zeros");
    out.truncate(int(out.size() - stream.avail_out));
    deflateEnd(&stream);
    return out;
}

// Frames rows that are already compressed. `extra` holds complete chunks and goes before the image
// data, where tRNS has to stand. Nothing checks that `zlib` holds the rows the header declares.
QByteArray png(quint32 width, quint32 height, quint8 bitDepth, quint8 colorType,
               const QByteArray &zlib, const QByteArray &extra = {})
{
    QByteArray header = bigEndian(width) + bigEndian(height);
    header += char(bitDepth);
    header += char(colorType);
    header += QByteArray(3, '\0'); // deflate, adaptive filters, not interlaced
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + extra +
           pngChunk("IDAT", zlib) + pngChunk("IEND", {});
}

int channels(quint8 colorType)
{
    // Samples a pixel: RGB, grey with alpha, and RGBA; grey and palette pictures have one.
    switch (colorType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

} // namespace

CurrentTestFolder::CurrentTestFolder() : previous(QDir::currentPath())
{}

// The body runs before bases and members are destroyed, so the process has left the folder by
// then.
CurrentTestFolder::~CurrentTestFolder()
{
    QDir::setCurrent(previous);
}

bool CurrentTestFolder::enter()
{
    // An invalid folder leaves the current one unchanged.
    return isValid() && QDir::setCurrent(path());
}

bool linkOrCopy(const QString &from, const QString &to)
{
    // A link keeps `from` as written, and a relative one would be looked up from the link's own
    // folder, while a copy looks it up from the current folder. An absolute path means the same to
    // both.
    if (missingFaultInjector(FaultInjector::SymbolicLink).isEmpty())
        return makeLink(from, to);
    // QFile::copy does not overwrite: an existing `to` makes this false.
    if (!QFileInfo(from).isDir())
        return QFile::copy(from, to);
    if (!QDir().mkpath(to))
        return false;
    const QDir source(from);
    // Hidden entries are not listed and so not copied. The first failure stops the copying and
    // leaves what is already there.
    for (const QString &entry : source.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (!linkOrCopy(source.filePath(entry), to + QLatin1Char('/') + entry))
            return false;
    return true;
}

QString missingTiffPlugin(const QByteArray &bytes)
{
    // The two byte orders of TIFF. The lengths are given because the signatures hold a zero byte,
    // at which a plain string would end.
    const bool tiff =
        bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4));
    if (!tiff || QImageReader::supportedImageFormats().contains("tiff"))
        return {};
    return QStringLiteral("Qt's TIFF plugin is not installed");
}

QString sampleFile(const QString &relativePath)
{
    return QStringLiteral(SAMPLE_DATA_DIR "/") + relativePath;
}

QString writeTestFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        QTest::qFail(qPrintable(QStringLiteral("cannot write the test file %1").arg(path)),
                     __FILE__, __LINE__);
    return path;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // An unreadable file and an empty one look the same to the caller.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool placeOccupant(const QString &path, const QString &occupant)
{
    // Link targets are relative to the folder the link stands in, so this one points beside that
    // folder, not into it.
    if (occupant == QLatin1String("link outside"))
        return makeLink(QStringLiteral("../victim"), path);
    if (occupant == QLatin1String("dangling link"))
        return makeLink(QStringLiteral("../created"), path);
    if (occupant == QLatin1String("link to device"))
        return makeLink(QStringLiteral("/dev/null"), path);
    if (occupant == QLatin1String("fifo"))
        return makeFifo(path);
    // An unknown occupant places nothing.
    return false;
}

FaultInjector injectorOfOccupant(const QString &occupant)
{
    if (occupant == QLatin1String("fifo"))
        return FaultInjector::Fifo;
    // What placeOccupant needs of the system for this occupant; names other than the two asked for
    // count as plain links.
    return occupant == QLatin1String("link to device") ? FaultInjector::DeviceFile
                                                       : FaultInjector::SymbolicLink;
}

QImage filledPicture(int width, int height, QRgb color)
{
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(color);
    return picture;
}

QImage texturedPicture(int width, int height, QImage::Format format)
{
    // Drawn in one format and converted at the end, so that pictures of different formats start
    // from the same pixels.
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        // Each channel wraps at 256 and follows its own pattern: pixel (2, 1) has red 17, green
        // 13, blue 3 and alpha 4.
        for (int x = 0; x < width; ++x)
            row[x] = qRgba((x * 7 + y * 3) & 255, (x * y + 11 * y) & 255, (x ^ y) & 255,
                           (x + 2 * y) & 255);
    }
    return picture.convertToFormat(format);
}

QImage noisyPicture(int width, int height, QImage::Format format)
{
    QImage picture(width, height, QImage::Format_RGBA8888);
    // A fixed start, so that each run draws the same picture.
    quint32 state = 2027;
    for (int y = 0; y < height; ++y) {
        uchar *sample = picture.scanLine(y);
        for (int x = 0; x < 4 * width; ++x) {
            state = state * 1664525 + 1013904223;
            // The top nine bits: the low bits of such a generator repeat after short periods.
            const quint32 draw = state >> 23;
            // The lowest bit chooses between any value and one of 0, 85, 170 and 255, so that
            // extremes come up often. A draw of 7 gives 3; a draw of 6 gives 3 * 85 = 255.
            sample[x] = uchar(draw & 1 ? draw >> 1 : (draw >> 1) % 4 * 85);
        }
    }
    return picture.convertToFormat(format);
}

QString writeTestPicture(const QString &path, const QImage &picture, const char *format)
{
    if (!picture.save(path, format))
        QTest::qFail(qPrintable(QStringLiteral("cannot write the test picture %1").arg(path)),
                     __FILE__, __LINE__);
    return path;
}

QByteArray encodedPicture(const QImage &picture, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, format, quality))
        qFatal("cannot encode a %s picture", format);
    return bytes;
}

QByteArray progressiveJpeg(const QImage &picture, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // QImage::save has no setting for progressive scans, so the writer is used directly.
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(true);
    if (!writer.write(picture))
        qFatal("cannot encode a progressive JPEG");
    return bytes;
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // Without the cast a char above 127 could be negative and spread ones over the upper bits.
        crc ^= quint8(byte);
        // The reflected CRC-32 that PNG uses, one bit at a time. The subtraction gives all ones
        // when the low bit is set and zero otherwise, which applies the polynomial or not without
        // a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    const QByteArray body = QByteArray(type) + data;
    // The length counts the data alone, while the checksum covers the type and the data.
    return bigEndian(quint32(data.size())) + body + bigEndian(crc32(body));
}

QByteArray pngDeclaring(quint32 width, quint32 height)
{
    // An empty zlib stream: the file ends long before the rows it promises.
    return png(width, height, 8, 2, QByteArray::fromHex("789c030000000001"));
}

QByteArray zlibStream(const QByteArray &bytes)
{
    return qCompress(bytes).mid(4); // without the size Qt puts first
}

QList<QByteArray> pngChunks(const QByteArray &png)
{
    QList<QByteArray> chunks;
    // Starts after the signature. The 12 bytes are a chunk's length, type and checksum; checksums
    // are not verified, and fewer than 12 bytes left end the list.
    for (int at = 8; at + 12 <= png.size();) {
        const int length = int(qFromBigEndian<quint32>(png.constData() + at));
        chunks << png.mid(at, 12 + length);
        at += 12 + length;
    }
    return chunks;
}

namespace {

// Where the table `tag` of a TrueType or OpenType font starts.
quint32 tableAt(const QByteArray &font, const char *tag)
{
    // The count of tables is at byte 4, and the directory starts at byte 12 with 16 bytes an
    // entry: tag, checksum, offset, length. The third entry is thus at byte 44, its offset at 52.
    const int tables = qFromBigEndian<quint16>(font.constData() + 4);
    for (int i = 0; i < tables; ++i) {
        const char *entry = font.constData() + 12 + 16 * i;
        if (QByteArray(entry, 4) == tag)
            return qFromBigEndian<quint32>(entry + 8);
    }
    qFatal("the font has no %s table", tag);
}

} // namespace

QByteArray withUnitsPerEm(QByteArray font, quint16 unitsPerEm)
{
    // unitsPerEm is at byte 18 of the head table. The outlines stay as they are, so halving it
    // doubles the size they are drawn at. The font's checksums are not recomputed.
    qToBigEndian<quint16>(unitsPerEm, font.data() + tableAt(font, "head") + 18);
    return font;
}

QByteArray withGlyphsBelowItsBounds(QByteArray font)
{
    const quint32 head = tableAt(font, "head");
    const quint16 unitsPerEm = qFromBigEndian<quint16>(font.constData() + head + 18);
    // An em of 2048 units becomes 256, which makes every glyph eight times as large against the
    // em. With the two fields below at zero, whatever reaches under the baseline lies outside the
    // bounds that the font declares.
    qToBigEndian<quint16>(unitsPerEm / 8, font.data() + head + 18);
    qToBigEndian<qint16>(0, font.data() + head + 38);                 // the bounding box's bottom
    qToBigEndian<qint16>(0, font.data() + tableAt(font, "hhea") + 6); // the descender
    return font;
}

QByteArray pngOfZeros(quint32 width, quint32 height, quint8 bitDepth, quint8 colorType)
{
    // One filter byte, then the samples rounded up to whole bytes: ten 1-bit grey pixels take 1 +
    // 17 / 8 = 3 bytes.
    const qint64 rowBytes = 1 + (qint64(width) * channels(colorType) * bitDepth + 7) / 8;
    // As many whole rows as fit into 8 MiB, but at least one: RGB rows of 1000 pixels are 3001
    // bytes, and 2795 of them make a block.
    const qint64 rowsPerBlock = qMax<qint64>(1, (8 << 20) / rowBytes);
    const QByteArray block = deflatedZeros(rowBytes * rowsPerBlock);
    QByteArray zlib("\x78\x01", 2);
    qint64 rows = height;
    // The block is deflated once and appended again and again. With 2795 rows a block, 6000 rows
    // take two copies and leave 410 rows for the shorter block after the loop.
    for (; rows >= rowsPerBlock; rows -= rowsPerBlock)
        zlib += block;
    if (rows > 0)
        zlib += deflatedZeros(rowBytes * rows);
    // None of the flushed blocks is marked as the last, so the stream needs this one to end.
    zlib += QByteArray("\x03\x00", 2); // a final empty block
    // Adler-32 of zeros: the first sum stays 1, the second grows by one a byte.
    const qint64 total = rowBytes * height;
    // For 3001 zero bytes this is 3001 in the upper half and 1 in the lower, 0x0BB90001.
    zlib += bigEndian(quint32(total % 65521) << 16 | 1u);
    return png(width, height, bitDepth, colorType, zlib);
}

QByteArray pngOfRandomRows(quint32 width, quint32 height, quint8 colorType)
{
    const int rowBytes = 1 + int(width) * channels(colorType);
    QByteArray rows(rowBytes * int(height), '\0');
    quint32 state = 2028;
    for (int y = 0; y < int(height); ++y) {
        char *row = rows.data() + y * rowBytes;
        // The filter type, 0 to 4: row 0 is unfiltered, and row 7 takes type 2, the difference
        // from the row above.
        row[0] = char(y % 5);
        for (int x = 1; x < rowBytes; ++x) {
            state = state * 1664525 + 1013904223;
            row[x] = char(state >> 24);
        }
    }
    return png(width, height, 8, colorType, zlibStream(rows));
}

QByteArray greyPngWithKey(const QSize &size, quint8 level, quint8 key)
{
    // The leading zero is the row's filter type, none.
    const QByteArray row = QByteArray(1, '\0') + QByteArray(size.width(), char(level));
    const QByteArray zlib = zlibStream(row.repeated(size.height()));
    // tRNS holds a grey level in two bytes even for 8-bit pictures, hence the zero before the key.
    return png(quint32(size.width()), quint32(size.height()), 8, 0, zlib,
               pngChunk("tRNS", QByteArray(1, '\0') + char(key)));
}

QByteArray progressiveJpegDeclaring(quint16 width, quint16 height)
{
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(qRgb(120, 60, 30));
    QByteArray bytes = progressiveJpeg(small, -1);
    // FF C2 is the marker of a progressive frame header.
    const int frame = bytes.indexOf(QByteArray("\xFF\xC2", 2));
    if (frame < 0)
        qFatal("the JPEG has no progressive frame");
    // Marker, length and sample precision take five bytes; the height comes next, then the width.
    // The coded data still holds only 16 x 16 pixels.
    qToBigEndian(height, bytes.data() + frame + 5);
    qToBigEndian(width, bytes.data() + frame + 7);
    return bytes;
}

QByteArray tgaDeclaring(quint16 width, quint16 height, quint16 colourMapEntries)
{
    QByteArray header(18, '\0');
    header[0] = 1; // image ID length
    header[1] = colourMapEntries > 0 ? 1 : 0;
    header[2] = 2; // true colour, uncompressed
    qToLittleEndian(colourMapEntries, header.data() + 5);
    header[7] = 24; // bits a colour map entry
    header[8] = 76; // x origin: Qt's reader skips a colour map further for some origins
    qToLittleEndian(width, header.data() + 12);
    qToLittleEndian(height, header.data() + 14);
    header[16] = 24; // bits a pixel
    // The footer is two zero offsets and the signature, whose 18 bytes include the literal's own
    // terminating zero.
    return header + "I" + QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.", 18);
}

QByteArray icoWrapping(const QByteArray &png)
{
    const QByteArray header("\0\0\1\0\1\0", 6);
    // 256 x 256 (written as 0), no palette, one plane, 32 bits, then the size and the offset.
    const QByteArray entry = QByteArray("\0\0\0\0\1\0\x20\0", 8) +
                             littleEndian(quint32(png.size()), 4) + littleEndian(22, 4);
    // The offset 22 in the entry is the 6 bytes of header and the 16 of the entry itself.
    return header + entry + png;
}

QByteArray icnsWrapping(const QByteArray &png)
{
    // Both lengths include their own 8-byte headers: a PNG of 100 bytes gives 116 for the file and
    // 108 for the icon.
    return "icns" + bigEndian(quint32(16 + png.size())) + "ic10" +
           bigEndian(quint32(8 + png.size())) + png;
}

QByteArray mngWrapping(const QSize &frame, const QByteArray &png)
{
    // Width, height, one tick a second, and four fields left at zero.
    const QByteArray header = bigEndian(quint32(frame.width())) +
                              bigEndian(quint32(frame.height())) + bigEndian(1) +
                              QByteArray(16, '\0');
    // An MNG embeds a PNG's chunks directly, IHDR to IEND, so only the signature is cut off.
    return QByteArray("\x8aMNG\r\n\x1a\n", 8) + pngChunk("MHDR", header) + png.mid(8) +
           pngChunk("MEND", {});
}

QByteArray svgWrapping(const QByteArray &png)
{
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
           "width='24' height='16'><image width='24' height='16' "
           "xlink:href='data:image/png;base64," +
           png.toBase64() + "'/></svg>";
}

QByteArray turnedJpeg(const QImage &picture)
{
    QByteArray jpeg = encodedPicture(picture, "JPG");
    // The first 16 bytes are the Exif mark, a little-endian TIFF header and a directory count of
    // one. The others are the entry, tag 0x0112 as one short of value 6, and the zero that ends
    // the directories.
    const QByteArray exif = QByteArray("Exif\0\0II*\0\x08\0\0\0\x01\0", 16) +
                            QByteArray("\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 16);
    // A segment's length counts its own two bytes: 32 + 2 = 34.
    const int length = exif.size() + 2;
    // Byte 2 is right after the start-of-image marker.
    jpeg.insert(2, QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + exif);
    return jpeg;
}

QByteArray brokenLowDown(QByteArray jpeg)
{
    // In a JPEG of 1000 bytes it goes in at byte 800. Coded data never holds FF followed by C0, so
    // a decoder reads a marker there, and a second frame header is an error.
    jpeg.insert(jpeg.size() * 4 / 5,
                QByteArray("\xFF\xC0\x00\x0B\x08\x00\x10\x00\x10\x01\x01\x11\x00", 13));
    return jpeg;
}

QByteArray pngWithChunk(const QByteArray &png, const QByteArray &chunk)
{
    // The signature's 8 bytes and the 25 of the IHDR chunk: 13 of data and 12 around them.
    return png.left(33) + chunk + png.mid(33);
}

QByteArray pngWithResolution(const QByteArray &png, quint32 x, quint32 y, quint8 unit)
{
    // pngChunks leaves the signature out, so it is put back before the chunks that are kept.
    QByteArray kept = png.left(8);
    for (const QByteArray &chunk : pngChunks(png))
        if (chunk.mid(4, 4) != "pHYs")
            kept += chunk;
    QByteArray resolution(9, '\0');
    qToBigEndian(x, resolution.data());
    qToBigEndian(y, resolution.data() + 4);
    resolution[8] = char(unit);
    // Right after the header it comes before the image data, as PNG asks of pHYs.
    return pngWithChunk(kept, pngChunk("pHYs", resolution));
}

quint16 wideSample(int x, int y, int channel)
{
    // The upper half of a product that wraps at 32 bits: (0, 0, 0) gives 0 and (1, 0, 0) gives
    // 15110. Callers rely on getting the same value for the same place.
    return quint16(
        (quint32(x) * 40503u + quint32(y) * 9973u + quint32(channel) * 21011u) * 2654435761u >> 16);
}

QByteArray png16WithKey(const QSize &size)
{
    QByteArray rows;
    for (int y = 0; y < size.height(); ++y) {
        // Filter type none, so that the samples stand in the row as they are.
        rows += '\0';
        for (int x = 0; x < size.width(); ++x)
            for (int c = 0; c < 3; ++c)
                rows += bigEndian(wideSample(x, y, c)).mid(2);
    }
    // Two big-endian bytes a channel, cut from the four that bigEndian writes. A picture one pixel
    // wide does not hold the pixel this colour is taken from.
    QByteArray key;
    for (int c = 0; c < 3; ++c)
        key += bigEndian(wideSample(1, 0, c)).mid(2);
    return png(quint32(size.width()), quint32(size.height()), 16, 2, zlibStream(rows),
               pngChunk("tRNS", key));
}

QByteArray pngWithHugeChunk(const char *type)
{
    const QByteArray header = pngDeclaring(16, 16).left(33);
    // The data starts like a text chunk's, with a keyword and its zero, and the file ends within
    // it, before any checksum.
    return header + bigEndian(1u << 30) + type + QByteArray("Title\0", 6) + QByteArray(10, 'x');
}

QByteArray pngWithZlibTail(quint32 width, quint32 height, qint64 tailBytes)
{
    const qint64 rowBytes = 1 + qint64(width) * 3;
    QByteArray zlib("\x78\x01", 2);
    zlib += deflatedZeros(rowBytes * height);
    constexpr qint64 block = 8 << 20;
    const QByteArray tail = deflatedZeros(block);
    // The tail grows by whole blocks of 8 MiB: a tail of 10 MiB becomes 16 MiB.
    for (qint64 left = tailBytes; left > 0; left -= block)
        zlib += tail;
    zlib += QByteArray("\x03\x00", 2);
    // Counts the tail as written, rounded up to whole blocks; the length asked for would give a
    // wrong checksum.
    const qint64 total = rowBytes * height + (tailBytes + block - 1) / block * block;
    zlib += bigEndian(quint32(total % 65521) << 16 | 1u);
    return png(width, height, 8, 2, zlib);
}

namespace {

// Bits written most significant first, with a zero byte stuffed after every 0xFF, as JPEG's
// entropy-coded data is.
class EntropyBits
{
public:
    // Takes the lowest `count` bits of `value`: put(5, 3) writes 1, 0, 1.
    void put(quint32 value, int count)
    {
        for (int bit = count - 1; bit >= 0; --bit) {
            current = quint8(current << 1 | (value >> bit & 1));
            if (++filled == 8)
                flush();
        }
    }
    QByteArray finish()
    {
        // JPEG fills the last byte up with ones. Nothing is added when the bits already end on a
        // whole byte.
        while (filled != 0)
            put(1, 1);
        return bytes;
    }

private:
    void flush()
    {
        bytes += char(current);
        // Without the zero a decoder would take FF and the byte after it for a marker.
        if (current == 0xFF)
            bytes += '\0';
        current = 0;
        filled = 0;
    }
    QByteArray bytes;
    quint8 current = 0;
    // How many bits `current` holds, 0 to 7 between calls.
    int filled = 0;
};

QByteArray jpegSegment(quint8 marker, const QByteArray &data)
{
    QByteArray segment("\xFF", 1);
    segment += char(marker);
    // The length counts its own two bytes but not the marker, so `data` may be 65533 bytes at
    // most.
    segment += char((data.size() + 2) >> 8);
    segment += char((data.size() + 2) & 0xFF);
    return segment + data;
}

} // namespace

QByteArray progressiveJpegOfEmptyScans(quint16 width, quint16 height, int scans)
{
    QByteArray jpeg("\xFF\xD8", 2);
    // A quantisation table of ones, number 0, which the frame's one component refers to.
    jpeg += jpegSegment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\1'));
    QByteArray frame("\x08", 1);
    frame += char(height >> 8);
    frame += char(height & 0xFF);
    frame += char(width >> 8);
    frame += char(width & 0xFF);
    // One component, number 1, sampled 1 x 1, so that a block is 8 x 8 pixels of the picture.
    frame += QByteArray("\x01\x01\x11\x00", 4);
    jpeg += jpegSegment(0xC2, frame);
    // An AC table of one code, '0', for a run of 2^14 and more blocks with nothing to code.
    QByteArray table("\x10\x01", 2);
    table += QByteArray(15, '\0');
    // The upper half, 14, says that the run is 2^14 blocks plus the number in the next 14 bits.
    table += '\xE0';
    jpeg += jpegSegment(0xC4, table);
    EntropyBits bits;
    const qint64 blocks = qint64(width / 8) * (height / 8);
    // One code reaches 16384 + 16383 = 32767 blocks. For 50000 blocks the first round writes
    // 16383, and the second, with 17233 left, writes 849. Each round takes 15 bits.
    for (qint64 left = blocks; left > 0; left -= 32767) {
        bits.put(0, 1);
        bits.put(quint32(qMin<qint64>(left, 32767) - 16384), 14);
    }
    // Component 1, coefficients 1 to 63, at full precision. The scan is built once and its bytes
    // are repeated.
    const QByteArray scan =
        jpegSegment(0xDA, QByteArray("\x01\x01\x00\x01\x3F\x00", 6)) + bits.finish();
    for (int i = 0; i < scans; ++i)
        jpeg += scan;
    return jpeg + QByteArray("\xFF\xD9", 2);
}

namespace {

// A directory entry whose count is one, so that the value fits into the entry itself and needs no
// offset.
struct TiffEntry
{
    quint16 tag, type; // 3 for a short, 4 for a long
    quint32 value;
};

// A little-endian TIFF of one directory of single-valued entries, its strip at byte 200.
QByteArray handmadeTiff(std::initializer_list<TiffEntry> entries, const QByteArray &strip)
{
    // Byte order, the number 42, and the directory's offset: right after these 8 bytes.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    tiff += littleEndian(quint32(entries.size()), 2);
    for (const TiffEntry &entry : entries) {
        tiff += littleEndian(entry.tag, 2) + littleEndian(entry.type, 2) + littleEndian(1, 4);
        // A short fills the first two of the four value bytes; the rest stay zero.
        tiff += entry.type == 3 ? littleEndian(entry.value, 2) + QByteArray(2, '\0')
                                : littleEndian(entry.value, 4);
    }
    tiff += QByteArray(4, '\0');
    // Ten entries end at byte 8 + 2 + 120 + 4 = 134, so 66 zeros follow. More than 15 entries
    // would run past byte 200.
    tiff += QByteArray(200 - tiff.size(), '\0');
    return tiff + strip;
}

} // namespace

QByteArray tiffOfManySamples()
{
    // Entries must come in ascending order of tag. Tags 273 and 279 place the strip at byte 200
    // with 62 bytes, while the row declared would take 65535 * 65535 bytes.
    return handmadeTiff({{256, 4, 65535},
                         {257, 4, 1},
                         {258, 3, 8},
                         {259, 3, 1},
                         {262, 3, 2},
                         {273, 4, 200},
                         {277, 3, 65535},
                         {278, 4, 1},
                         {279, 4, 62},
                         {284, 3, 1}},
                        QByteArray(62, '\x55'));
}

QByteArray greyTiffWithUnknownTag()
{
    // The unknown tag is the highest, so it comes last and the entries stay in order.
    return handmadeTiff({{256, 3, 2},
                         {257, 3, 1},
                         {258, 3, 8},
                         {259, 3, 1},
                         {262, 3, 1},
                         {273, 4, 200},
                         {277, 3, 1},
                         {278, 3, 1},
                         {279, 4, 2},
                         {65000, 3, 7}},
                        QByteArray("\x32\xC8", 2));
}

QByteArray iconOfBitmap(const QSize &size, QRgb rgb, quint8 alpha, bool cursor)
{
    // The bitmap's height is declared doubled, as an icon's covers the colour rows and the mask
    // rows below them.
    QByteArray bitmap = littleEndian(40, 4) + littleEndian(quint32(size.width()), 4) +
                        littleEndian(quint32(2 * size.height()), 4) + littleEndian(1, 2) +
                        littleEndian(32, 2) + QByteArray(24, '\0');
    for (int pixel = 0; pixel < size.width() * size.height(); ++pixel) {
        bitmap += char(qBlue(rgb));
        bitmap += char(qGreen(rgb));
        bitmap += char(qRed(rgb));
        bitmap += char(alpha);
    }
    // One bit a pixel, rows padded to four bytes: 16 pixels take 4 bytes, 33 take 8. The mask is
    // all zero, so it hides no pixel.
    const int maskRow = (size.width() + 31) / 32 * 4;
    bitmap += QByteArray(maskRow * size.height(), '\0');
    QByteArray icon("\0\0", 2);
    icon += littleEndian(cursor ? 2 : 1, 2) + littleEndian(1, 2);
    // One byte each, in which a side of 256 wraps to 0, the format's own way to write it.
    icon += char(size.width());
    icon += char(size.height());
    icon += QByteArray(2, '\0');
    icon += littleEndian(1, 2) + littleEndian(32, 2);
    icon += littleEndian(quint32(bitmap.size()), 4) + littleEndian(22, 4);
    return icon + bitmap;
}

QByteArray bmp16(const QSize &size, quint16 pixel, bool masks)
{
    // Rows are padded to four bytes: three pixels take 6 bytes and are stored in 8.
    const int rowBytes = (size.width() * 2 + 3) / 4 * 4;
    // File header, info header, and 12 bytes for three masks if there are any: 54 or 66.
    const int pixelsAt = 14 + 40 + (masks ? 12 : 0);
    QByteArray row;
    for (int x = 0; x < size.width(); ++x)
        row += littleEndian(pixel, 2);
    row += QByteArray(rowBytes - row.size(), '\0');
    const QByteArray pixels = row.repeated(size.height());
    QByteArray bmp = "BM" + littleEndian(quint32(pixelsAt + pixels.size()), 4) +
                     littleEndian(0, 4) + littleEndian(quint32(pixelsAt), 4);
    // A positive height means bottom row first, which makes no difference here as the rows are
    // equal.
    bmp += littleEndian(40, 4) + littleEndian(quint32(size.width()), 4) +
           littleEndian(quint32(size.height()), 4) + littleEndian(1, 2) + littleEndian(16, 2) +
           littleEndian(masks ? 3 : 0, 4) + QByteArray(20, '\0');
    if (masks)
        bmp += littleEndian(0xF800, 4) + littleEndian(0x07E0, 4) + littleEndian(0x001F, 4);
    return bmp + pixels;
}

QByteArray tgaOf(const QImage &picture, quint8 idLength)
{
    QByteArray header(18, '\0');
    header[0] = char(idLength);
    header[2] = 2; // true colour, uncompressed
    qToLittleEndian(quint16(picture.width()), header.data() + 12);
    qToLittleEndian(quint16(picture.height()), header.data() + 14);
    header[16] = 24;
    header[17] = 0x20; // top row first
    QByteArray pixels;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // TGA stores blue first.
            const QRgb rgb = picture.pixel(x, y);
            pixels += char(qBlue(rgb));
            pixels += char(qGreen(rgb));
            pixels += char(qRed(rgb));
        }
    // The image ID stands between header and pixels, and its length must agree with the header's
    // first byte.
    return header + QByteArray(idLength, 'I') + pixels;
}

namespace {

// The TIFF that `write` makes through libtiff, which writes only to files.
QByteArray writtenTiff(const std::function<void(TIFF *)> &write)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.tif"));
    {
        // The block ends the handle's life before the file is read back: TIFFClose writes what is
        // still pending, the directory included.
        const std::unique_ptr<TIFF, void (*)(TIFF *)> tiff(
            TIFFOpen(QFile::encodeName(path).constData(), "w"), TIFFClose);
        if (!tiff)
            qFatal("cannot write a TIFF");
        write(tiff.get());
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the TIFF back");
    return file.readAll();
}

} // namespace

QByteArray rgbaTiff(const QSize &size, quint8 red, quint8 green, quint8 blue, quint8 alpha,
                    bool associated, int bitsPerSample)
{
    return writtenTiff([&](TIFF *tiff) {
        // Says whether the colours are already multiplied by alpha. The samples are written as
        // given either way, so for associated alpha the caller passes multiplied colours.
        const uint16_t extra = associated ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(size.width()));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(size.height()));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(bitsPerSample));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_ADOBE_DEFLATE));
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
        const std::size_t samples = std::size_t(size.width()) * 4;
        std::vector<uint8_t> narrow(samples);
        std::vector<uint16_t> wide(samples);
        for (std::size_t i = 0; i < samples; i += 4) {
            const quint8 pixel[4] = {red, green, blue, alpha};
            for (std::size_t c = 0; c < 4; ++c) {
                narrow[i + c] = pixel[c];
                // Times 257 repeats the byte in both halves, so the full range is kept: 255
                // becomes 65535 and 0x12 becomes 0x1212.
                wide[i + c] = uint16_t(pixel[c] * 257);
            }
        }
        // Both rows are filled; the one as wide as the declared samples is written for each line.
        void *row = bitsPerSample == 16 ? static_cast<void *>(wide.data()) : narrow.data();
        for (int y = 0; y < size.height(); ++y)
            if (TIFFWriteScanline(tiff, row, uint32_t(y), 0) < 0)
                qFatal("cannot write a TIFF row");
    });
}

QByteArray planarTiff16(const QSize &size, float x, float y, int unit)
{
    return writtenTiff([&](TIFF *tiff) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(size.width()));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(size.height()));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_SEPARATE));
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(8));
        // With unit 0 no resolution tag is written at all, and `x` and `y` go unused.
        if (unit != 0) {
            TIFFSetField(tiff, TIFFTAG_XRESOLUTION, x);
            TIFFSetField(tiff, TIFFTAG_YRESOLUTION, y);
            TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, uint16_t(unit));
        }
        std::vector<uint16_t> row(std::size_t(size.width()));
        // In separate planes each channel has its own strips, so all lines of one plane are
        // written before the next. The samples are wideSample()'s, the same as in png16WithKey.
        for (uint16_t plane = 0; plane < 3; ++plane)
            for (int line = 0; line < size.height(); ++line) {
                for (int column = 0; column < size.width(); ++column)
                    row[std::size_t(column)] = wideSample(column, line, plane);
                if (TIFFWriteScanline(tiff, row.data(), uint32_t(line), plane) < 0)
                    qFatal("cannot write a TIFF row");
            }
    });
}
