#include "cardwriter.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

class tst_CardWriter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void formatFollowsTheExtension_data();
    void formatFollowsTheExtension();
    void jpegIsQuality75With420Subsampling();
    void unknownFormatsWriteNothing_data();
    void unknownFormatsWriteNothing();
    void unwritablePlacesFail_data();
    void unwritablePlacesFail();
    void failedWriteKeepsTheOldFile();
    void successfulWriteReplacesTheOldFile();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

namespace {

// Smooth gradients in every channel: lossless formats must keep each value, JPEG stays close.
QImage sampleCard()
{
    QImage card(97, 61, QImage::Format_RGB888);
    for (int y = 0; y < card.height(); ++y)
        for (int x = 0; x < card.width(); ++x)
            card.setPixel(x, y, qRgb(x * 2, y * 4, x + y));
    return card;
}

double meanChannelDifference(const QImage &a, const QImage &b)
{
    qint64 total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            total += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) +
                     qAbs(qBlue(p) - qBlue(q));
        }
    return double(total) / (3.0 * a.width() * a.height());
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The JPEG segment that follows `marker`, from its length field on.
QByteArray jpegSegment(const QByteArray &jpeg, quint8 marker)
{
    for (int at = 2; at + 4 <= jpeg.size();) {
        if (quint8(jpeg[at]) != 0xFF)
            return {};
        const int length = (quint8(jpeg[at + 2]) << 8) | quint8(jpeg[at + 3]);
        if (quint8(jpeg[at + 1]) == marker)
            return jpeg.mid(at + 2, length);
        at += 2 + length;
    }
    return {};
}

} // namespace

void tst_CardWriter::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void tst_CardWriter::formatFollowsTheExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("lossless");
    QTest::newRow("jpg") << "card.jpg" << QByteArray("jpeg") << false;
    QTest::newRow("JPEG in capitals") << "card.JPEG" << QByteArray("jpeg") << false;
    QTest::newRow("PNG in capitals") << "x.PNG" << QByteArray("png") << true;
    QTest::newRow("bmp") << "card.bmp" << QByteArray("bmp") << true;
    QTest::newRow("tiff") << "card.tif" << QByteArray("tiff") << true;
    QTest::newRow("ppm") << "card.ppm" << QByteArray("ppm") << true;
}

void tst_CardWriter::formatFollowsTheExtension()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(bool, lossless);
    const QImage card = sampleCard();
    const QString path = dir->filePath(name);
    QCOMPARE(int(writeCard(card, path).outcome), int(CardWriteResult::Outcome::Written));

    QCOMPARE(QImageReader::imageFormat(path), format);
    const QImage written(path);
    QCOMPARE(written.size(), card.size());
    if (lossless)
        QCOMPARE(written.convertToFormat(QImage::Format_RGB888), card);
    else
        QVERIFY2(meanChannelDifference(written, card) < 8, "the JPEG is far from the card");
}

void tst_CardWriter::jpegIsQuality75With420Subsampling()
{
    const QString path = dir->filePath("card.jpg");
    QCOMPARE(int(writeCard(sampleCard(), path).outcome), int(CardWriteResult::Outcome::Written));
    const QByteArray jpeg = fileBytes(path);
    QCOMPARE(jpeg.left(3), QByteArray("\xFF\xD8\xFF"));

    // Baseline frame: length(2) precision(1) height(2) width(2) components(1), then per component
    // id(1) sampling(1) table(1). Luma sampled 2 x 2, both chroma components 1 x 1: 4:2:0.
    const QByteArray frame = jpegSegment(jpeg, 0xC0);
    QVERIFY2(frame.size() >= 17, "no baseline frame header");
    QCOMPARE(int(quint8(frame[7])), 3);
    QCOMPARE(int(quint8(frame[9])), 0x22);
    QCOMPARE(int(quint8(frame[12])), 0x11);
    QCOMPARE(int(quint8(frame[15])), 0x11);

    // The standard luminance table scaled to quality 75 (factor 50%) starts 8, 6, 6, 7 in zigzag
    // order, from the unscaled 16, 11, 12, 14.
    const QByteArray tables = jpegSegment(jpeg, 0xDB);
    QVERIFY2(tables.size() >= 7, "no quantisation table");
    QCOMPARE(int(quint8(tables[2])), 0); // 8-bit table number 0
    QCOMPARE(int(quint8(tables[3])), 8);
    QCOMPARE(int(quint8(tables[4])), 6);
    QCOMPARE(int(quint8(tables[5])), 6);
    QCOMPARE(int(quint8(tables[6])), 7);
}

void tst_CardWriter::unknownFormatsWriteNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no extension") << "card";
    QTest::newRow("unknown extension") << "card.xyz";
    QTest::newRow("dot at the end") << "card.";
    // Formats that cannot hold the card as it is are refused the same way.
    QTest::newRow("icon, at most 256 pixels") << "card.ico";
    QTest::newRow("cursor, in capitals") << "card.CUR";
    QTest::newRow("Apple icon, square") << "card.icns";
    QTest::newRow("one-bit PBM") << "card.pbm";
    QTest::newRow("one-bit XBM") << "card.xbm";
    QTest::newRow("one-bit WBMP") << "card.wbmp";
    QTest::newRow("grey PGM") << "card.pgm";
}

void tst_CardWriter::unknownFormatsWriteNothing()
{
    QFETCH(QString, name);
    QCOMPARE(int(writeCard(sampleCard(), dir->filePath(name)).outcome),
             int(CardWriteResult::Outcome::UnknownFormat));
    QVERIFY(QDir(dir->path()).isEmpty());
    QVERIFY(!writableCardExtensions().contains(QFileInfo(name).suffix().toLower()));
    QVERIFY(writableCardExtensions().contains("jpg"));
    QVERIFY(writableCardExtensions().contains("png"));
}

void tst_CardWriter::unwritablePlacesFail_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing folder") << "missing/card.jpg";
    QTest::newRow("parent is a file") << "plain/card.jpg";
}

void tst_CardWriter::unwritablePlacesFail()
{
    QFETCH(QString, name);
    writeTestFile(dir->filePath("plain"), "not a folder");
    const CardWriteResult result = writeCard(sampleCard(), dir->filePath(name));
    QCOMPARE(int(result.outcome), int(CardWriteResult::Outcome::Failed));
    QVERIFY2(!result.reason.isEmpty(), "a failure must say why");
    QCOMPARE(QDir(dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"plain"});
}

void tst_CardWriter::failedWriteKeepsTheOldFile()
{
    const QByteArray old("the card saved last year");
    const QString path = writeTestFile(dir->filePath("card.png"), old);
    // The writer refuses an empty picture after the new file has been opened.
    const CardWriteResult result = writeCard(QImage(), path);
    QCOMPARE(int(result.outcome), int(CardWriteResult::Outcome::Failed));
    QCOMPARE(fileBytes(path), old);
    QCOMPARE(QDir(dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"card.png"});
}

void tst_CardWriter::successfulWriteReplacesTheOldFile()
{
    const QString path = writeTestFile(dir->filePath("card.png"), "old");
    QCOMPARE(int(writeCard(sampleCard(), path).outcome), int(CardWriteResult::Outcome::Written));
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB888), sampleCard());
}

QTEST_GUILESS_MAIN(tst_CardWriter)
#include "tst_cardwriter.moc"
