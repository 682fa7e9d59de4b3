// SPDX-License-Identifier: MIT
#include "tests/testfiles.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTest>
#include <QtEndian>

#include <array>
#include <sys/stat.h>
#include <unistd.h>

QString sampleFile(const QString &relativePath)
{
    return QStringLiteral(SAMPLE_DATA_DIR "/") + relativePath;
}

QString writeTestFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        QTest::qFail(qPrintable(QStringLiteral("cannot write the test file %1").arg(path)),
                     __FILE__, __LINE__);
    return path;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool placeOccupant(const QString &path, const QString &occupant)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (occupant == QLatin1String("link outside"))
        return ::symlink("../victim", encoded.constData()) == 0;
    if (occupant == QLatin1String("dangling link"))
        return ::symlink("../created", encoded.constData()) == 0;
    if (occupant == QLatin1String("link to device"))
        return ::symlink("/dev/null", encoded.constData()) == 0;
    if (occupant == QLatin1String("fifo"))
        return ::mkfifo(encoded.constData(), 0600) == 0;
    return false;
}

QImage filledPicture(int width, int height, QRgb color)
{
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(color);
    return picture;
}

QImage texturedPicture(int width, int height, QImage::Format format)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgba((x * 7 + y * 3) & 255, (x * y + 11 * y) & 255, (x ^ y) & 255,
                           (x + 2 * y) & 255);
    }
    return picture.convertToFormat(format);
}

QImage noisyPicture(int width, int height, QImage::Format format)
{
    QImage picture(width, height, QImage::Format_RGBA8888);
    quint32 state = 2027;
    for (int y = 0; y < height; ++y) {
        uchar *sample = picture.scanLine(y);
        for (int x = 0; x < 4 * width; ++x) {
            state = state * 1664525 + 1013904223;
            const quint32 draw = state >> 23;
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
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray body = QByteArray(type) + data;
    std::array<char, 4> length;
    std::array<char, 4> checksum;
    qToBigEndian<quint32>(quint32(data.size()), length.data());
    qToBigEndian<quint32>(crc32(body), checksum.data());
    return QByteArray(length.data(), 4) + body + QByteArray(checksum.data(), 4);
}

QByteArray pngDeclaring(quint32 width, quint32 height)
{
    std::array<char, 13> header{};
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8; // bits per channel
    header[9] = 2; // RGB
    // An empty zlib stream: the file ends long before the rows it promises.
    const QByteArray emptyDeflate = QByteArray::fromHex("789c030000000001");
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", QByteArray(header.data(), 13)) +
           pngChunk("IDAT", emptyDeflate) + pngChunk("IEND", {});
}

namespace {

// Where the table `tag` of a TrueType or OpenType font starts.
quint32 tableAt(const QByteArray &font, const char *tag)
{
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
    qToBigEndian<quint16>(unitsPerEm, font.data() + tableAt(font, "head") + 18);
    return font;
}

QByteArray withGlyphsBelowItsBounds(QByteArray font)
{
    const quint32 head = tableAt(font, "head");
    const quint16 unitsPerEm = qFromBigEndian<quint16>(font.constData() + head + 18);
    qToBigEndian<quint16>(unitsPerEm / 8, font.data() + head + 18);
    qToBigEndian<qint16>(0, font.data() + head + 38);                 // the bounding box's bottom
    qToBigEndian<qint16>(0, font.data() + tableAt(font, "hhea") + 6); // the descender
    return font;
}
