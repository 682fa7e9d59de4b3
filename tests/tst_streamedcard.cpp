// SPDX-License-Identifier: MIT
#include "rendering/cardcomposer.h"
#include "rendering/cardlayout.h"
#include "rendering/output/cardwriter.h"
#include "rendering/streamedcard.h"
#include "tests/enumnames.h"
#include "tests/picturefixtures.h"
#include "tests/testfiles.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Checks that a JPEG card written band by band matches the one composed whole. Data rows supply
// pictures and texts, file() puts them in a shared temporary folder, and planned() turns them into
// a plan. A plan for CardOutput::Image goes through composeNoticedCard, and one for
// CardOutput::Jpeg through StreamedCard when bandAtATime() allows it. The two routes must agree on
// bytes and notices, and on the failure when the picture is broken further down. Plans are moved
// into whatever consumes them, so bandAtATime() is asked first.
const QByteArray shortContent("新年快乐\n万事如意\n此致");

// At the quality a photo would have.
QByteArray jpegOf(const QImage &picture)
{
    return encodedPicture(picture, "jpeg", 90);
}

// What a card wrote, and whether it says it wrote all of it.
struct Written
{
    bool whole;
    QByteArray bytes;
    QString error;
};

Written writtenBy(StreamedCard &card)
{
    Written written{false, {}, {}};
    // The buffer writes straight into written.bytes, so output made before a failure stays there
    // too, and only `whole` tells a finished card from a partial one.
    QBuffer buffer(&written.bytes);
    buffer.open(QIODevice::WriteOnly);
    written.whole = card.write(cardJpegQuality, buffer, written.error);
    return written;
}

CardResult<CardPlan> planned(const QString &content, const QString &picture, const QString &font,
                             CardOutput output, FontCache &fonts)
{
    // Colour and text size are fixed here, so two plans for the same files differ only in
    // `output`. The direct composeCard calls below pass the same two values; otherwise their
    // results could not be compared.
    return prepareCard({content, picture, font, QStringLiteral("red"), cardTextPixelSize, output},
                       fonts);
}

// The content's lines, one a line, each a few characters long.
QByteArray linesOf(int count)
{
    QByteArray content;
    // The number makes each line different, and every line ends in a newline, the last included:
    // linesOf(2) gives "福寿安康 0\n福寿安康 1\n".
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
    void aPictureBrokenBelowTheTextMakesNoCard_data();
    void aPictureBrokenBelowTheTextMakesNoCard();
    void otherPicturesAreComposedWhole_data();
    void otherPicturesAreComposedWhole();

private:
    QString file(const QString &name, const QByteArray &bytes);

    QTemporaryDir dir;
    QString font;
};

void tst_StreamedCard::initTestCase()
{
    // When a check fails in initTestCase, Qt Test runs none of the test functions, so they can
    // rely on the folder being there.
    QVERIFY(dir.isValid());
    font = sampleFile(QStringLiteral("fonts/font.TTF"));
}

QString tst_StreamedCard::file(const QString &name, const QByteArray &bytes)
{
    // The folder lasts as long as the test object, while rows reuse names such as "content.card",
    // so a path is good only for the row that wrote it.
    return writeTestFile(dir.filePath(name), bytes);
}

void tst_StreamedCard::sameBytesAsTheWholeCard_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("typeface"); // the sample font when empty

    const QImage tall = texturedPicture(400, 700, QImage::Format_RGB888);
    const QByteArray baseline = jpegOf(tall);
    QTest::newRow("text above the bands") << baseline << shortContent << QString();
    QTest::newRow("progressive") << progressiveJpeg(tall, 90) << shortContent << QString();
    QTest::newRow("grey") << jpegOf(tall.convertToFormat(QImage::Format_Grayscale8)) << shortContent
                          << QString();
    // Dropping the last third of the file must still give a card on both routes, unlike the PNG
    // cut short further down, which must give none.
    QTest::newRow("truncated in the bands")
        << baseline.left(baseline.size() * 2 / 3) << shortContent << QString();
    QTest::newRow("Exif rotated") << turnedJpeg(tall) << shortContent << QString();
    // JPEG codes pixels in blocks of 8 or 16. 401 is 25 * 16 + 1 and 233 is 14 * 16 + 9, so the
    // last column and the last row of blocks are only partly used.
    QTest::newRow("odd rows below the text")
        << jpegOf(texturedPicture(401, 233, QImage::Format_RGB888)) << shortContent << QString();
    QTest::newRow("text down the whole picture")
        << jpegOf(texturedPicture(400, 300, QImage::Format_RGB888)) << linesOf(40) << QString();
    // Three lines share 20 rows here, fewer than 7 rows a line, so the text runs past the
    // picture's lower edge.
    QTest::newRow("text below the picture")
        << jpegOf(texturedPicture(300, 20, QImage::Format_RGB888)) << linesOf(3) << QString();
    // These bytes are not valid UTF-8: 0xD0 opens a two-byte sequence that 0xC2 cannot continue.
    // The content has to be read in another encoding on both routes.
    QTest::newRow("content in GBK")
        << baseline << QByteArray("\xd0\xc2\xc4\xea\xbf\xec\xc0\xd6\n\xb8\xa3") << QString();

    // Transparent pixels keep the colour stored under them.
    const QByteArray rgba =
        encodedPicture(texturedPicture(400, 700, QImage::Format_RGBA8888), "png");
    QTest::newRow("PNG RGBA") << rgba << shortContent << QString();
    QTest::newRow("PNG RGB") << encodedPicture(tall, "png") << shortContent << QString();
    QTest::newRow("PNG at 5000 dots a metre")
        << pngWithResolution(rgba, 5000, 4000, 1) << shortContent << QString();
    // Over 1 MiB of image data, inflated at once and unfiltered a band at a time.
    QTest::newRow("PNG of every filter")
        << pngOfRandomRows(1000, 700, 6) << shortContent << QString();
    // All the rows its ink reaches are drawn before the rest are read.
    QTest::newRow("font inking below its bounds")
        << baseline << QByteArray("gjpqy")
        << file(QStringLiteral("below.ttf"), withGlyphsBelowItsBounds(fileBytes(font)));
}

void tst_StreamedCard::sameBytesAsTheWholeCard()
{
    QFETCH(QByteArray, picture);
    QFETCH(QByteArray, content);
    QFETCH(QString, typeface);
    // PNG rows are stored under this .jpg name as well, so they pass only if the format is told
    // from the bytes.
    const QString picturePath = file(QStringLiteral("picture.jpg"), picture);
    const QString contentPath = file(QStringLiteral("content.card"), content);
    // The local name hides the member, so `this->` is needed: a plain `font` in the initialiser
    // would mean the variable being initialised.
    const QString font = typeface.isEmpty() ? this->font : typeface;

    FontCache fonts;
    CardResult<CardPlan> wholePlan =
        planned(contentPath, picturePath, font, CardOutput::Image, fonts);
    QVERIFY(wholePlan);
    QVERIFY(!wholePlan->bandAtATime());
    CardResult<NoticedCard> whole = composeNoticedCard(std::move(*wholePlan));
    QVERIFY(whole);
    QByteArray expected;
    QBuffer expectedBuffer(&expected);
    expectedBuffer.open(QIODevice::WriteOnly);
    QString error;
    // The quality must be the one writtenBy() uses, or the bytes would differ even for equal
    // pixels.
    QVERIFY(writeJpeg(whole->card, cardJpegQuality, expectedBuffer, error));

    CardResult<CardPlan> plan = planned(contentPath, picturePath, font, CardOutput::Jpeg, fonts);
    QVERIFY(plan);
    // Makes sure the row really takes the streaming route, so that the comparison is not between
    // two whole cards.
    QVERIFY(plan->bandAtATime());
    CardResult<StreamedCard> streamed = StreamedCard::start(std::move(*plan));
    QVERIFY(streamed);
    const Written written = writtenBy(*streamed);
    QVERIFY2(written.whole, qPrintable(written.error));
    QVERIFY(!streamed->failure());
    // Comparing sizes first gives two readable numbers on a mismatch, where the next check can
    // only say that the bytes differ.
    QCOMPARE(written.bytes.size(), expected.size());
    QVERIFY(written.bytes == expected);
    QCOMPARE(streamed->notices(), whole->notices);
}

void tst_StreamedCard::aPictureBrokenBelowTheTextMakesNoCard_data()
{
    QTest::addColumn<QByteArray>("picture");

    // 1500 rows put damage four fifths into the file well below the three lines of text.
    const QImage tall = texturedPicture(300, 1500, QImage::Format_RGB888);
    QTest::newRow("JPEG with a second frame header") << brokenLowDown(jpegOf(tall));
    const QByteArray png = encodedPicture(tall, "png");
    QTest::newRow("PNG cut short") << png.left(png.size() * 4 / 5);
    QByteArray damaged = png;
    // XOR with a value other than zero always changes the byte, 0x00 to 0x55 for example, so the
    // checksum of the chunk no longer fits.
    damaged[damaged.size() * 4 / 5] = char(damaged[damaged.size() * 4 / 5] ^ 0x55);
    QTest::newRow("PNG with a damaged chunk") << damaged;
}

void tst_StreamedCard::aPictureBrokenBelowTheTextMakesNoCard()
{
    QFETCH(QByteArray, picture);
    const QString picturePath = file(QStringLiteral("broken"), picture);
    const QString contentPath = file(QStringLiteral("content.card"), shortContent);
    const QString red = QStringLiteral("red");

    FontCache fonts;
    // The whole route sets the expected failure, which the streamed route must repeat with the
    // same input and problem.
    const CardResult<QImage> whole =
        composeCard(contentPath, picturePath, font, red, cardTextPixelSize, fonts);
    QVERIFY(!whole);
    QCOMPARE(whole.failure().input, CardInput::Background);
    QCOMPARE(whole.failure().problem, CardProblem::NotAPicture);

    CardResult<CardPlan> plan = planned(contentPath, picturePath, font, CardOutput::Jpeg, fonts);
    QVERIFY(plan && plan->bandAtATime());
    CardResult<StreamedCard> streamed = StreamedCard::start(std::move(*plan));
    // Starting must succeed, since the damage lies below the rows read so far. It comes to light
    // only during write(), so failure() is read after that.
    QVERIFY(streamed);
    QVERIFY(!writtenBy(*streamed).whole);
    const std::optional<CardFailure> failure = streamed->failure();
    QVERIFY(failure);
    QCOMPARE(failure->input, CardInput::Background);
    QCOMPARE(failure->problem, CardProblem::NotAPicture);
}

void tst_StreamedCard::otherPicturesAreComposedWhole_data()
{
    QTest::addColumn<QByteArray>("picture");

    const QImage picture = texturedPicture(300, 200, QImage::Format_RGBA8888);
    const QByteArray png = encodedPicture(picture, "png");
    QTest::newRow("PNG of 16 bits")
        << encodedPicture(picture.convertToFormat(QImage::Format_RGBA64), "png");
    QTest::newRow("PNG of a palette")
        << encodedPicture(picture.convertToFormat(QImage::Format_Indexed8), "png");
    QTest::newRow("PNG of grey") << encodedPicture(
        picture.convertToFormat(QImage::Format_Grayscale8), "png");
    // The length is given because of the zero byte inside: 5 + 1 + 4 = 10. Without it the array
    // would end after "Title".
    QTest::newRow("PNG with text")
        << pngWithChunk(png, pngChunk("tEXt", QByteArray("Title\0Card", 10)));
    QTest::newRow("PNG with a gamma")
        << pngWithChunk(png, pngChunk("gAMA", QByteArray("\0\0\xB1\x8F", 4)));
    // PNG allows this chunk only without an alpha channel, hence the conversion to RGB888. Its six
    // bytes are one 16-bit sample for each of the three colours.
    QTest::newRow("PNG with a transparent colour")
        << pngWithChunk(encodedPicture(picture.convertToFormat(QImage::Format_RGB888), "png"),
                        pngChunk("tRNS", QByteArray(6, '\0')));
    QTest::newRow("BMP") << encodedPicture(picture, "bmp");
}

void tst_StreamedCard::otherPicturesAreComposedWhole()
{
    QFETCH(QByteArray, picture);
    const QString picturePath = file(QStringLiteral("picture"), picture);
    const QString contentPath = file(QStringLiteral("content.card"), shortContent);
    FontCache fonts;
    CardResult<CardPlan> plan = planned(contentPath, picturePath, font, CardOutput::Jpeg, fonts);
    QVERIFY(plan);
    // A JPEG was asked for, yet the plan declines to work in bands because of the picture alone.
    QVERIFY(!plan->bandAtATime());
    // The plan that looked at the picture's header makes the whole card from where it started.
    const CardResult<NoticedCard> card = composeNoticedCard(std::move(*plan));
    QVERIFY(card);
    const CardResult<QImage> expected =
        composeCard(contentPath, picturePath, font, QStringLiteral("red"), cardTextPixelSize);
    QVERIFY(expected);
    // Compares decoded pixels, as no file is written on this path. The expected card is composed
    // from the paths afresh, without the plan or the font cache used above.
    QVERIFY(card->card == *expected);
}

QTEST_MAIN(tst_StreamedCard)
#include "tst_streamedcard.moc"
