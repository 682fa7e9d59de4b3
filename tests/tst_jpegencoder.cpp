// SPDX-License-Identifier: MIT
#include "rendering/cardlayout.h"
#include "rendering/output/cardjpegencoder.h"
#include "rendering/output/cardwriter.h"
#include "rendering/output/jpegencoder.h"
#include "rendering/text/cardfont.h"
#include "tests/testfiles.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Holds the program's own JPEG encoding to exact bytes. The plain encoder is compared with what Qt
// writes for the same picture, and cards it does not take must reach Qt's encoder through
// writeCard. The encoder that reuses a background's coded blocks is then compared with the plain
// encoder, so a match there leads back to Qt's bytes. Cards are synthetic textures or text drawn
// on them, together with the rectangles that the drawing touched. A device of limited size checks
// that write errors are passed on.
class tst_JpegEncoder : public QObject
{
    Q_OBJECT

private slots:
    void sameBytesAsQt_data();
    void sameBytesAsQt();
    void cardsWithMarkersOfTheirOwnGoThroughQt_data();
    void cardsWithMarkersOfTheirOwnGoThroughQt();
    void failedWriteIsReported();
    void cardsOnOneBackgroundAsWholeCards_data();
    void cardsOnOneBackgroundAsWholeCards();
    void manyShortRunsOfCopiedMcus();
    void otherCardsAreEncodedWhole_data();
    void otherCardsAreEncodedWhole();
    void failedWriteOfACardOnABackgroundIsReported();
};

namespace {

// Texture in every channel and noise, so that every coefficient and Huffman code gets used.
QImage texturedCard(int width, int height)
{
    QImage card(width, height, QImage::Format_RGB888);
    // A fixed seed gives the same noise in each call, so two calls with one size return equal
    // pictures.
    quint32 state = 12345;
    for (int y = 0; y < height; ++y) {
        uchar *row = card.scanLine(y);
        for (int x = 0; x < width * 3; ++x) {
            state = state * 1664525u + 1013904223u;
            // The pattern reaches at most 127 and the top six bits of the state at most 63, so the
            // sum stays within 190 and does not wrap in a byte.
            row[x] = uchar((x * 7 + y * 3) % 256 / 2 + (state >> 26));
        }
    }
    return card;
}

// The picture is taken by value, so the caller's copy keeps its resolution.
QImage withResolution(QImage card, int dotsPerMeterX, int dotsPerMeterY)
{
    card.setDotsPerMeterX(dotsPerMeterX);
    card.setDotsPerMeterY(dotsPerMeterY);
    return card;
}

// A device that takes the first `room` bytes and refuses the rest.
class FullDevice : public QIODevice
{
public:
    // Opened at once, so a test can hand the device straight to an encoder.
    explicit FullDevice(qint64 room) : room(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        // A write that does not fit is refused whole: with 1000 bytes of room, a write of 600
        // succeeds and a second one of 600 fails with 400 left.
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

// The reference for the copying encoder. A failed encoding gives an empty array, which cannot
// equal the output of a write that produced data.
QByteArray wholeJpeg(const QImage &card, int quality)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    return writeJpeg(card, quality, buffer, error) ? buffer.data() : QByteArray();
}

// A line of text drawn on a card: where its pen starts and what it says.
struct TextLine
{
    QPoint origin;
    QString text;
};
using CardText = QVector<TextLine>;

} // namespace

// Needed for the text columns of the test data. The macro has to stand outside the unnamed
// namespace, although the type is defined inside it.
Q_DECLARE_METATYPE(CardText)

void tst_JpegEncoder::sameBytesAsQt_data()
{
    QTest::addColumn<QImage>("card");
    QTest::newRow("1920 x 1080 at Qt's default resolution") << texturedCard(1920, 1080);
    // 97 is 12 x 8 + 1 and 61 is 7 x 8 + 5, so the last column and row of blocks are partly
    // filled.
    QTest::newRow("odd size, not whole blocks") << texturedCard(97, 61);
    QTest::newRow("one pixel") << texturedCard(1, 1);
    // Resolutions are set in dots per metre: 2835 x 0.0254 is about 72 dpi and 11811 x 0.0254
    // about 300. They end up in the file's header, so rounding them differently from Qt would
    // change bytes.
    QTest::newRow("72 dpi") << withResolution(texturedCard(64, 48), 2835, 2835);
    QTest::newRow("300 dpi") << withResolution(texturedCard(64, 48), 11811, 11811);
    QTest::newRow("39 per centimetre") << withResolution(texturedCard(64, 48), 3900, 3900);
    QTest::newRow("different across and down") << withResolution(texturedCard(64, 48), 3937, 7874);
    // Converted because the encoder is meant for RGB888; a 32-bit card is expected to be turned
    // down in the test of cards that go through Qt.
    QTest::newRow("sample background") << [] {
        QImage card(sampleFile(QStringLiteral("bgimages/1.png")));
        return card.convertToFormat(QImage::Format_RGB888);
    }();
}

void tst_JpegEncoder::sameBytesAsQt()
{
    QFETCH(QImage, card);
    // Were this false, writeCard below would go through Qt and its comparison would prove nothing
    // about this encoder.
    QVERIFY(jpegWritesAsQt(card));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    QVERIFY2(writeJpeg(card, 75, buffer, error), qPrintable(error));
    const QByteArray expected = encodedPicture(card, "jpeg");
    QVERIFY(!expected.isEmpty());
    // Sizes are compared first because their numbers say more in a failure than the plain message
    // for differing bytes.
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
    // Qt stores a picture's texts and its colour profile in extra segments of the JPEG file, so
    // these cards need more than the plain encoder's output.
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
    // The first check proves that the card is turned down, the rest that the written file still
    // has Qt's bytes.
    QVERIFY(!jpegWritesAsQt(card));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("card.jpg"));
    QCOMPARE(writeCard(card, path).outcome, CardWriteResult::Outcome::Written);
    QVERIFY2(fileBytes(path) == encodedPicture(card, "jpeg"),
             "the written file differs from Qt's bytes");
}

void tst_JpegEncoder::failedWriteIsReported()
{
    // The noise makes the coded card larger than 1000 bytes, so the device refuses data before the
    // picture is complete.
    FullDevice device(1000);
    QString error;
    QVERIFY(!writeJpeg(texturedCard(200, 200), 75, device, error));
    // The text is the device's own, so the encoder has to pass it on and not replace it with a
    // general message.
    QCOMPARE(error, QStringLiteral("No space left on device"));
}

void tst_JpegEncoder::cardsOnOneBackgroundAsWholeCards_data()
{
    QTest::addColumn<QImage>("background");
    QTest::addColumn<QVector<CardText>>("cards");
    const QString greeting = QStringLiteral("亲爱的%1：");
    const TextLine body{firstBodyOrigin, QStringLiteral("新年快乐，万事如意！")};
    // Each card is written where the one before was: a longer name must not show through a
    // shorter one, nor any text through a card with none.
    const QVector<CardText> names{
        {{greetingOrigin, greeting.arg(QStringLiteral("欧阳娜娜娜娜"))}, body},
        {{greetingOrigin, greeting.arg(QStringLiteral("王伟"))}, body},
        {},
        {{greetingOrigin, greeting.arg(QStringLiteral("李"))}, body}};
    QTest::newRow("1920 x 1080, names of different lengths") << texturedCard(1920, 1080) << names;
    // On one colour every unchanged block repeats the DC before it, so the first one after a
    // name is coded anew.
    QTest::newRow("1920 x 1080 of one colour, names of different lengths")
        << filledPicture(1920, 1080, qRgb(200, 30, 40)).convertToFormat(QImage::Format_RGB888)
        << names;
    // Blocks past the right and bottom edges are partly the card's repeated last column and row.
    QTest::newRow("203 x 117, text over every edge")
        << texturedCard(203, 117)
        << QVector<CardText>{
               {{{150, 90}, QStringLiteral("新年快乐")}, {{-20, -20}, QStringLiteral("万事如意")}},
               {{{60, 40}, QStringLiteral("福")}},
               {{{190, -10}, QStringLiteral("春")}, {{-5, 100}, QStringLiteral("春")}}};
    // Six rows in the last row of MCUs: below them the library repeats chroma made from two rows.
    QTest::newRow("203 x 118, text over the bottom edge")
        << texturedCard(203, 118)
        << QVector<CardText>{{{{20, 90}, QStringLiteral("新年快乐")}},
                             {{{20, 10}, QStringLiteral("福")}},
                             {{{150, 100}, QStringLiteral("春")}}};
    // Luma blocks past the right and the bottom edge are dummies of the block before them; grey
    // leaves the chroma blocks without AC coefficients. The two lines share rows of blocks.
    QTest::newRow("199 x 119 grey, dummy blocks, lines sharing blocks")
        << texturedCard(199, 119)
               .convertToFormat(QImage::Format_Grayscale8)
               .convertToFormat(QImage::Format_RGB888)
        << QVector<CardText>{
               {{{20, 10}, QStringLiteral("新年快乐")}, {{40, 22}, QStringLiteral("王")}},
               {{{20, 10}, QStringLiteral("新年快乐")}, {{40, 22}, QStringLiteral("欧阳娜娜")}},
               {{{185, 95}, QStringLiteral("福")}}};
    // Many short runs of copied MCUs, each starting and ending mid-byte of the output.
    QVector<CardText> scattered(6);
    // Lines start 45 pixels apart, 23 to a card, and each card shifts them by 131 pixels: at y =
    // 45 card 0 starts at 315 and card 1 at 446. The remainder by 1800 keeps the starts clear of
    // the right edge.
    for (int card = 0; card < scattered.size(); ++card)
        for (int y = 0; y < 1000; y += 45)
            scattered[card].push_back({{(y * 7 + card * 131) % 1800, y}, QStringLiteral("福")});
    QTest::newRow("1920 x 1080, scattered characters") << texturedCard(1920, 1080) << scattered;
    // The negative origins move the glyph up and left, so that its ink can fall on so small a
    // card.
    QTest::newRow("9 x 7, less than a block")
        << texturedCard(9, 7)
        << QVector<CardText>{
               {{{-10, -15}, QStringLiteral("福")}}, {}, {{{0, -20}, QStringLiteral("春")}}};
    QTest::newRow("1 x 1") << texturedCard(1, 1)
                           << QVector<CardText>{{{{-10, -15}, QStringLiteral("福")}}, {}};
}

void tst_JpegEncoder::cardsOnOneBackgroundAsWholeCards()
{
    QFETCH(QImage, background);
    QFETCH(QVector<CardText>, cards);
    InputResult<CardFont> font =
        CardFont::load(sampleFile(QStringLiteral("fonts/font.TTF")), cardTextPixelSize);
    QVERIFY(font);
    // Coded at quality 75, the same as the writes below; blocks of another quality could not be
    // copied into them.
    const std::shared_ptr<const BackgroundBlocks> blocks = encodeBackgroundBlocks(background, 75);
    // Without them every card would be encoded whole.
    QVERIFY2(blocks, "the background's coded data was not taken for copying");
    // One encoder writes all cards of the row in order, so anything left over from one card would
    // show up in the next.
    CardJpegEncoder encoder(blocks);
    bool anyInk = false;
    for (int index = 0; index < cards.size(); ++index) {
        QImage card = background.copy();
        // drawLine returns the area it touched. The encoder relies on these rectangles to know
        // what differs from the background: a change outside them could be covered by copied
        // background data, and the comparison below would fail.
        std::vector<QRect> ink;
        for (const TextLine &line : cards[index])
            ink.push_back(
                font->drawLine(card, line.origin.x(), line.origin.y(), line.text, qRgb(255, 0, 0)));
        // Guards the test itself: if no glyph landed on any card, copying the background would
        // pass without a single block being coded anew.
        anyInk = anyInk || card != background;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QString error;
        QVERIFY2(encoder.write(card, ink, 75, buffer, error), qPrintable(error));
        // The copied and the newly coded parts together must give the very bytes of a full
        // encoding, not just a picture that looks the same.
        QVERIFY2(buffer.data() == wholeJpeg(card, 75),
                 qPrintable(QStringLiteral("card %1 differs from its whole encoding").arg(index)));
    }
    QVERIFY2(anyInk, "no text reached the cards");
}

// A pixel changed in every third MCU: thousands of copied runs of two MCUs, starting and ending at
// every bit of a byte.
void tst_JpegEncoder::manyShortRunsOfCopiedMcus()
{
    // One background and one encoder serve three cards, whose changed places differ.
    const QImage background = texturedCard(1920, 1080);
    CardJpegEncoder encoder(encodeBackgroundBlocks(background, 75));
    for (int offset = 0; offset < 3; ++offset) {
        QImage card = background.copy();
        std::vector<QRect> ink;
        // Steps of 16 pixels are one MCU, and the start moves by one MCU per row. With offset 1
        // the row at y = 16 starts at (1 + 1) % 3 * 16 = 32 and goes on at 80 and 128. Over the
        // three offsets every MCU is changed exactly once.
        for (int y = 0; y < card.height(); y += 16)
            for (int x = (y / 16 + offset) % 3 * 16; x < card.width(); x += 48) {
                // Flipping all bits of the first channel is certain to change it: 100 becomes 155.
                card.scanLine(y)[x * 3] ^= 0xFF;
                // The rectangle covers just the changed pixel, so the encoder itself has to widen
                // it to the whole MCU.
                ink.emplace_back(x, y, 1, 1);
            }
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QString error;
        QVERIFY2(encoder.write(card, ink, 75, buffer, error), qPrintable(error));
        QVERIFY2(buffer.data() == wholeJpeg(card, 75),
                 qPrintable(QStringLiteral("card %1 differs from its whole encoding").arg(offset)));
    }
}

void tst_JpegEncoder::otherCardsAreEncodedWhole_data()
{
    QTest::addColumn<QImage>("background");
    QTest::addColumn<QImage>("card");
    QTest::addColumn<int>("quality");
    const QImage background = texturedCard(64, 48);
    // One column more than the background is enough to rule out its blocks.
    QTest::newRow("another size") << background << texturedCard(65, 48) << 75;
    // The pixels are equal here, so the quality alone has to keep the blocks of quality 75 from
    // being used.
    QTest::newRow("another quality") << background << background << 90;
    // The background is 32-bit while the card is RGB888, so the card itself can still be encoded.
    QTest::newRow("a background that cannot be encoded")
        << background.convertToFormat(QImage::Format_RGB32) << background << 75;
}

void tst_JpegEncoder::otherCardsAreEncodedWhole()
{
    QFETCH(QImage, background);
    QFETCH(QImage, card);
    QFETCH(int, quality);
    // The blocks are handed over unchecked, unlike in the test above, because the last row expects
    // none to copy from and the encoder has to cope with that.
    CardJpegEncoder encoder(encodeBackgroundBlocks(background, 75));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    // The list of changed areas is empty even where the card has another size, so it must not lead
    // the encoder to take the card for an unchanged background.
    QVERIFY2(encoder.write(card, {}, quality, buffer, error), qPrintable(error));
    QVERIFY2(buffer.data() == wholeJpeg(card, quality), "the card differs from its whole encoding");
}

void tst_JpegEncoder::failedWriteOfACardOnABackgroundIsReported()
{
    const QImage background = texturedCard(200, 200);
    CardJpegEncoder encoder(encodeBackgroundBlocks(background, 75));
    FullDevice device(1000);
    QString error;
    // The card equals its background, but the rectangle marks an area as drawn on, so both copied
    // and newly coded data are called for. Together they exceed the 1000 bytes of the device.
    QVERIFY(!encoder.write(background, {QRect(10, 10, 30, 30)}, 75, device, error));
    // The same text as for a whole card, so callers see one kind of error from both encoders.
    QCOMPARE(error, QStringLiteral("No space left on device"));
}

QTEST_GUILESS_MAIN(tst_JpegEncoder)
#include "tst_jpegencoder.moc"
