#include "cardwriter.h"
#include "jpegencoder.h"
#include "testfiles.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

class tst_JpegEncoder : public QObject
{
    Q_OBJECT

private slots:
    void sameBytesAsQt_data();
    void sameBytesAsQt();
    void cardsWithMarkersOfTheirOwnGoThroughQt_data();
    void cardsWithMarkersOfTheirOwnGoThroughQt();
    void failedWriteIsReported();
};

namespace {

// Texture in every channel and noise, so that every coefficient and Huffman code gets used.
QImage texturedCard(int width, int height)
{
    QImage card(width, height, QImage::Format_RGB888);
    quint32 state = 12345;
    for (int y = 0; y < height; ++y) {
        uchar *row = card.scanLine(y);
        for (int x = 0; x < width * 3; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = uchar((x * 7 + y * 3) % 256 / 2 + (state >> 26));
        }
    }
    return card;
}

QImage withResolution(QImage card, int dotsPerMeterX, int dotsPerMeterY)
{
    card.setDotsPerMeterX(dotsPerMeterX);
    card.setDotsPerMeterY(dotsPerMeterY);
    return card;
}

QByteArray qtJpeg(const QImage &card)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    return writer.write(card) ? buffer.data() : QByteArray();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A device that takes the first `room` bytes and refuses the rest.
class FullDevice : public QIODevice
{
public:
    explicit FullDevice(qint64 room) : room(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        if (size > room) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        room -= size;
        return size;
    }

private:
    qint64 room;
};

} // namespace

void tst_JpegEncoder::sameBytesAsQt_data()
{
    QTest::addColumn<QImage>("card");
    QTest::newRow("1920 x 1080 at Qt's default resolution") << texturedCard(1920, 1080);
    QTest::newRow("odd size, not whole blocks") << texturedCard(97, 61);
    QTest::newRow("one pixel") << texturedCard(1, 1);
    QTest::newRow("72 dpi") << withResolution(texturedCard(64, 48), 2835, 2835);
    QTest::newRow("300 dpi") << withResolution(texturedCard(64, 48), 11811, 11811);
    QTest::newRow("39 per centimetre") << withResolution(texturedCard(64, 48), 3900, 3900);
    QTest::newRow("different across and down") << withResolution(texturedCard(64, 48), 3937, 7874);
    QTest::newRow("sample background") << [] {
        QImage card(sampleFile(QStringLiteral("bgimages/1.png")));
        return card.convertToFormat(QImage::Format_RGB888);
    }();
}

void tst_JpegEncoder::sameBytesAsQt()
{
    QFETCH(QImage, card);
    QVERIFY(jpegWritesAsQt(card));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    QVERIFY2(writeJpeg(card, 75, buffer, error), qPrintable(error));
    const QByteArray expected = qtJpeg(card);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(buffer.data().size(), expected.size());
    QVERIFY2(buffer.data() == expected, "the bytes differ from Qt's");

    // writeCard takes this encoder and still writes Qt's bytes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("card.jpg"));
    QCOMPARE(writeCard(card, path).outcome, CardWriteResult::Outcome::Written);
    QVERIFY2(fileBytes(path) == expected, "the written file differs from Qt's bytes");
}

void tst_JpegEncoder::cardsWithMarkersOfTheirOwnGoThroughQt_data()
{
    QTest::addColumn<QImage>("card");
    QImage described = texturedCard(40, 30);
    described.setText(QStringLiteral("Comment"), QStringLiteral("made for the test"));
    QImage profiled = texturedCard(40, 30);
    profiled.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    QTest::newRow("text") << described;
    QTest::newRow("colour space") << profiled;
    QTest::newRow("32-bit") << texturedCard(40, 30).convertToFormat(QImage::Format_RGB32);
}

void tst_JpegEncoder::cardsWithMarkersOfTheirOwnGoThroughQt()
{
    QFETCH(QImage, card);
    QVERIFY(!jpegWritesAsQt(card));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("card.jpg"));
    QCOMPARE(writeCard(card, path).outcome, CardWriteResult::Outcome::Written);
    QVERIFY2(fileBytes(path) == qtJpeg(card), "the written file differs from Qt's bytes");
}

void tst_JpegEncoder::failedWriteIsReported()
{
    FullDevice device(1000);
    QString error;
    QVERIFY(!writeJpeg(texturedCard(200, 200), 75, device, error));
    QCOMPARE(error, QStringLiteral("No space left on device"));
}

QTEST_GUILESS_MAIN(tst_JpegEncoder)
#include "tst_jpegencoder.moc"
