// SPDX-License-Identifier: MIT
#include "rendering/output/previewstream.h"

#include <QTest>
#include <QtEndian>

// Checks that encodePreviewStream() turns an image into a complete uncompressed 24-bit BMP. One
// test reads the header fields and first pixel straight from the bytes, for several widths and
// pixel formats; another lets Qt's own BMP reader decode the stream and compares every pixel. The
// two complement each other, since the decoder would accept header values that the first test pins
// down exactly. A null image must give an empty stream.
class tst_PreviewStream : public QObject
{
    Q_OBJECT

private slots:
    void headerDescribesA24BitBottomUpBitmap_data();
    void headerDescribesA24BitBottomUpBitmap();
    void qtDecodesTheExactPixels();
    void nullCardGivesNoStream();
};

namespace {

// Every pixel different, so a swapped channel or a flipped row shows.
QImage distinctPixels(int width, int height)
{
    // Colours stay distinct only while they fit a byte: x up to 6 and y up to 5. Larger pictures
    // would wrap around.
    QImage card(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            card.setPixel(x, y, qRgb(x * 40 + 1, y * 50 + 2, (x + y) * 20 + 3));
    return card;
}

quint32 field32(const QByteArray &stream, int offset)
{
    // The offset needs no alignment, but nothing checks it against the length, so callers compare
    // the stream's size first.
    return qFromLittleEndian<quint32>(stream.constData() + offset);
}

quint16 field16(const QByteArray &stream, int offset)
{
    return qFromLittleEndian<quint16>(stream.constData() + offset);
}

} // namespace

void tst_PreviewStream::headerDescribesA24BitBottomUpBitmap_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Rows are padded to a multiple of four bytes: 3 pixels take 9 bytes and become 12, 4 pixels
    // take exactly 12, and 1 pixel takes 3 and becomes 4.
    QTest::addColumn<int>("rowBytes");
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("rows need padding") << 3 << 2 << 12 << QImage::Format_RGB888;
    QTest::newRow("rows fill whole words") << 4 << 3 << 12 << QImage::Format_RGB888;
    QTest::newRow("one pixel") << 1 << 1 << 4 << QImage::Format_RGB888;
    // A preview is scaled in 32-bit pixels.
    QTest::newRow("32-bit pixels") << 3 << 2 << 12 << QImage::Format_RGB32;
    // Not a palette of its levels.
    QTest::newRow("grey") << 3 << 2 << 12 << QImage::Format_Grayscale8;
}

void tst_PreviewStream::headerDescribesA24BitBottomUpBitmap()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, rowBytes);
    QFETCH(QImage::Format, format);
    QImage card = distinctPixels(width, height).convertToFormat(format);
    // The stream states 72 dpi whatever the card's resolution.
    card.setDotsPerMeterX(5000);
    card.setDotsPerMeterY(4000);
    const QByteArray stream = encodePreviewStream(card);
    // 14 bytes of file header and 40 of info header precede the pixels, so 3 by 2 gives 54 + 24 =
    // 78. A wrong size ends the test before the reads below.
    QCOMPARE(stream.size(), 54 + rowBytes * height);
    QCOMPARE(stream.left(2), QByteArray("BM"));
    QCOMPARE(field32(stream, 2), quint32(stream.size()));
    QCOMPARE(field32(stream, 10), 54u);
    QCOMPARE(field32(stream, 14), 40u); // BITMAPINFOHEADER
    QCOMPARE(field32(stream, 18), quint32(width));
    // In a BMP a positive height means that rows run from the bottom up.
    QCOMPARE(field32(stream, 22), quint32(height));
    QCOMPARE(field16(stream, 26), quint16(1));
    QCOMPARE(field16(stream, 28), quint16(24));
    QCOMPARE(field32(stream, 30), 0u); // uncompressed
    QCOMPARE(field32(stream, 34), quint32(rowBytes * height));
    // 72 dots per inch / 0.0254 metres per inch = 2834.6, rounded to 2835.
    QCOMPARE(field32(stream, 38), 2835u);
    QCOMPARE(field32(stream, 42), 2835u);
    QCOMPARE(field32(stream, 46), 0u); // no palette
    // The last row of the card comes first, blue before green before red.
    const QRgb bottomLeft = card.pixel(0, height - 1);
    QCOMPARE(quint8(stream[54]), quint8(qBlue(bottomLeft)));
    QCOMPARE(quint8(stream[55]), quint8(qGreen(bottomLeft)));
    QCOMPARE(quint8(stream[56]), quint8(qRed(bottomLeft)));
}

void tst_PreviewStream::qtDecodesTheExactPixels()
{
    const QImage card = distinctPixels(5, 4);
    QImage decoded;
    QVERIFY(decoded.loadFromData(encodePreviewStream(card), "BMP"));
    // At 5 pixels a row has 15 bytes and one of padding, so a mistake in the row length would
    // shift the later rows.
    QCOMPARE(decoded.convertToFormat(QImage::Format_RGB888), card);
}

void tst_PreviewStream::nullCardGivesNoStream()
{
    QVERIFY(encodePreviewStream(QImage()).isEmpty());
}

QTEST_GUILESS_MAIN(tst_PreviewStream)
#include "tst_previewstream.moc"
