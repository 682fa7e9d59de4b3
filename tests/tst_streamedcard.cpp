// SPDX-License-Identifier: MIT
#include "rendering/cardcomposer.h"
#include "rendering/cardlayout.h"
#include "rendering/output/cardwriter.h"
#include "rendering/streamedcard.h"
#include "tests/enumnames.h"
#include "tests/picturefixtures.h"
#include "tests/testfiles.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray shortContent("新年快乐\n万事如意\n此致");

QByteArray jpegOf(const QImage &picture, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(picture))
        qFatal("cannot write a JPEG");
    return bytes;
}

// The content's lines, one a line, each a few characters long.
QByteArray linesOf(int count)
{
    QByteArray content;
    for (int line = 0; line < count; ++line)
        content += "福寿安康 " + QByteArray::number(line) + '\n';
    return content;
}

} // namespace

class tst_StreamedCard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameBytesAsTheWholeCard_data();
    void sameBytesAsTheWholeCard();
    void aPictureBrokenBelowTheTextMakesNoCard();
    void otherPicturesAreComposedWhole();

private:
    QString file(const QString &name, const QByteArray &bytes);

    QTemporaryDir dir;
    QString font;
};

void tst_StreamedCard::initTestCase()
{
    QVERIFY(dir.isValid());
    font = sampleFile(QStringLiteral("fonts/font.TTF"));
}

QString tst_StreamedCard::file(const QString &name, const QByteArray &bytes)
{
    return writeTestFile(dir.filePath(name), bytes);
}

void tst_StreamedCard::sameBytesAsTheWholeCard_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QByteArray>("content");

    const QImage tall = texturedPicture(400, 700, QImage::Format_RGB888);
    const QByteArray baseline = jpegOf(tall);
    QTest::newRow("text above the bands") << baseline << shortContent;
    QTest::newRow("progressive") << jpegOf(tall, true) << shortContent;
    QTest::newRow("grey") << jpegOf(tall.convertToFormat(QImage::Format_Grayscale8))
                          << shortContent;
    QTest::newRow("truncated in the bands")
        << baseline.left(baseline.size() * 2 / 3) << shortContent;
    QTest::newRow("Exif rotated") << turnedJpeg(tall) << shortContent;
    QTest::newRow("odd rows below the text")
        << jpegOf(texturedPicture(401, 233, QImage::Format_RGB888)) << shortContent;
    QTest::newRow("text down the whole picture")
        << jpegOf(texturedPicture(400, 300, QImage::Format_RGB888)) << linesOf(40);
    QTest::newRow("text below the picture")
        << jpegOf(texturedPicture(300, 20, QImage::Format_RGB888)) << linesOf(3);
    QTest::newRow("content in GBK")
        << baseline << QByteArray("\xd0\xc2\xc4\xea\xbf\xec\xc0\xd6\n\xb8\xa3");
}

void tst_StreamedCard::sameBytesAsTheWholeCard()
{
    QFETCH(QByteArray, picture);
    QFETCH(QByteArray, content);
    const QString picturePath = file(QStringLiteral("picture.jpg"), picture);
    const QString contentPath = file(QStringLiteral("content.card"), content);
    const QString red = QStringLiteral("red");

    FontCache fonts;
    CardResult<NoticedCard> whole =
        composeNoticedCard(contentPath, picturePath, font, red, cardTextPixelSize, fonts);
    QVERIFY(whole);
    QByteArray expected;
    QBuffer expectedBuffer(&expected);
    expectedBuffer.open(QIODevice::WriteOnly);
    QString error;
    QVERIFY(writeJpeg(whole->card, cardJpegQuality, expectedBuffer, error));

    std::optional<CardResult<StreamedCard>> streamed =
        StreamedCard::prepare(contentPath, picturePath, font, red, cardTextPixelSize, fonts);
    QVERIFY(streamed && *streamed);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY2((*streamed)->write(cardJpegQuality, buffer, error), qPrintable(error));
    QVERIFY(!(*streamed)->failure());
    QCOMPARE(bytes.size(), expected.size());
    QVERIFY(bytes == expected);
    QCOMPARE((*streamed)->notices(), whole->notices);
}

void tst_StreamedCard::aPictureBrokenBelowTheTextMakesNoCard()
{
    const QString picturePath =
        file(QStringLiteral("broken.jpg"),
             brokenLowDown(jpegOf(texturedPicture(300, 1500, QImage::Format_RGB888))));
    const QString contentPath = file(QStringLiteral("content.card"), shortContent);
    const QString red = QStringLiteral("red");

    FontCache fonts;
    const CardResult<QImage> whole =
        composeCard(contentPath, picturePath, font, red, cardTextPixelSize, fonts);
    QVERIFY(!whole);
    QCOMPARE(whole.failure().input, CardInput::Background);
    QCOMPARE(whole.failure().problem, CardProblem::NotAPicture);

    std::optional<CardResult<StreamedCard>> streamed =
        StreamedCard::prepare(contentPath, picturePath, font, red, cardTextPixelSize, fonts);
    QVERIFY(streamed && *streamed);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QString error;
    QVERIFY(!(*streamed)->write(cardJpegQuality, buffer, error));
    const std::optional<CardFailure> failure = (*streamed)->failure();
    QVERIFY(failure);
    QCOMPARE(failure->input, CardInput::Background);
    QCOMPARE(failure->problem, CardProblem::NotAPicture);
}

void tst_StreamedCard::otherPicturesAreComposedWhole()
{
    const QString picturePath =
        writeTestPicture(dir.filePath(QStringLiteral("picture.png")),
                         texturedPicture(300, 200, QImage::Format_RGB888), "png");
    const QString contentPath = file(QStringLiteral("content.card"), shortContent);
    FontCache fonts;
    QVERIFY(!StreamedCard::prepare(contentPath, picturePath, font, QStringLiteral("red"),
                                   cardTextPixelSize, fonts));
}

QTEST_MAIN(tst_StreamedCard)
#include "tst_streamedcard.moc"
