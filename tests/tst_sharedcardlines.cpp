// SPDX-License-Identifier: MIT
#include "rendering/cardcomposer.h"
#include "rendering/cardlayout.h"
#include "rendering/output/cardjpegencoder.h"
#include "rendering/output/jpegencoder.h"
#include "rendering/sharedcardlines.h"
#include "rendering/text/cardfont.h"
#include "tests/testfiles.h"

#include <QBuffer>
#include <QTest>

#include <cstring>

// A list's cards drawn on a background that holds the lines they share must be the cards drawn
// whole on the bare background, pixel for pixel and, as JPEG files, byte for byte.
class tst_SharedCardLines : public QObject
{
    Q_OBJECT

private slots:
    void cardsEqualCardsDrawnWhole_data();
    void cardsEqualCardsDrawnWhole();
};

namespace {

const QString placeholder = QStringLiteral("{name}");

// Puts the content in a memory buffer because readShownCardLines() reads from a device. The result
// is empty if the lines cannot be read.
std::optional<CardLines> linesOf(const QString &content, const CardFont &font, int height)
{
    QByteArray bytes = content.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return readShownCardLines(buffer, font, height);
}

// Encodes a finished card in one go, as the reference for CardJpegEncoder. The 75 must match the
// one given to encodeBackgroundBlocks() and write() below. Failure gives an empty array.
QByteArray wholeJpeg(const QImage &card)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    return writeJpeg(card, 75, buffer, error) ? buffer.data() : QByteArray();
}

} // namespace

void tst_SharedCardLines::cardsEqualCardsDrawnWhole_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QStringList>("names");
    // The longest name comes first, then shorter ones and an empty one, so ink left over from an
    // earlier card would show up.
    const QStringList names{QStringLiteral("欧阳娜娜娜娜"), QStringLiteral("王伟"), QString(),
                            QStringLiteral("李")};
    const QString twelve = QStringLiteral("亲爱的{name}：\n新年快乐，万事如意！\n愿你身体健康，\n"
                                          "工作顺利，\n心想事成。\n感谢你的陪伴，\n一起努力，\n"
                                          "一起看山看海，\n一起吃饭喝茶，\n美好如约而至。\n"
                                          "祝福你和家人，\n你的老朋友敬上");
    QTest::newRow("the greeting's name, eleven lines shared")
        << twelve << cardTextPixelSize << names;
    // At 60 pixels lines 40 apart overlap: the name's line covers the one above and is covered by
    // the one below.
    QTest::newRow("a body line's name between overlapping lines")
        << QStringLiteral("新年快乐\n万事如意\n{name}，身体健康\n阖家幸福\n敬上") << 60 << names;
    // The two name lines have three shared lines between them, so the parts that differ between
    // cards lie apart.
    QTest::newRow("names in two lines far apart")
        << QStringLiteral("{name}：\n新年快乐\n万事如意\n身体健康\n{name}的朋友") << 60 << names;
    // The only line holds the name, so no line is marked as shared.
    QTest::newRow("one line, greeting and closing alike")
        << QStringLiteral("新年快乐，{name}") << cardTextPixelSize << names;
}

void tst_SharedCardLines::cardsEqualCardsDrawnWhole()
{
    QFETCH(QString, content);
    QFETCH(int, pixelSize);
    QFETCH(QStringList, names);
    InputResult<CardFont> font =
        CardFont::load(sampleFile(QStringLiteral("fonts/font.TTF")), pixelSize);
    QVERIFY(font);
    // On a textured picture a wrongly restored patch is visible, where a plain colour could hide
    // it. RGB888 has three bytes per pixel, which the copying below relies on.
    const QImage background = texturedPicture(420, 260, QImage::Format_RGB888);
    const std::optional<CardLines> common = linesOf(content, *font, background.height());
    QVERIFY(common);
    // One flag per placed line, in order, true where the line has no placeholder: the five-line
    // body text gives true, true, false, true, true.
    std::vector<bool> shared;
    for (const PlacedLine &placed : placeCardLines(*common, *font, background.height()))
        shared.push_back(!placed.line->contains(placeholder.toUtf8()));
    const std::optional<SharedCardLines> lines =
        SharedCardLines::draw(background, *common, shared, *font, qRgb(200, 20, 20));
    QVERIFY(lines);
    CardJpegEncoder encoder(encodeBackgroundBlocks(lines->picture(), 75));

    // The same card is reused for all the names, so compose() has to clear away what the previous
    // name left.
    CardOnBackground card;
    for (const QString &name : names) {
        // The name is put in before the lines are read. Replacing works on a copy because the next
        // name needs the placeholder again.
        const std::optional<CardLines> own =
            linesOf(QString(content).replace(placeholder, name), *font, background.height());
        QVERIFY(own);
        // A result that tests false is the good case for both compose calls, the reverse of the
        // optionals checked above.
        QVERIFY(!lines->compose(card, background, *own, *font, qRgb(200, 20, 20)));
        CardOnBackground whole;
        QVERIFY(!composeOnBackground(whole, background, *own, *font, qRgb(200, 20, 20)));
        QVERIFY2(card.image == whole.image,
                 qPrintable(QStringLiteral("the card for \"%1\" differs").arg(name)));
        // Outside its ink the card is the background with the shared lines.
        QImage outside = card.image;
        // Puts the shared picture back over each ink rectangle; any difference left is a change
        // that the ink did not report. QRect::bottom() is the last row inside the rectangle, hence
        // the <=.
        for (const QRect &ink : card.ink)
            for (int y = ink.top(); y <= ink.bottom(); ++y)
                std::memcpy(outside.scanLine(y) + ink.left() * 3,
                            lines->picture().constScanLine(y) + ink.left() * 3,
                            std::size_t(ink.width()) * 3);
        QVERIFY2(outside == lines->picture(),
                 "the card differs from the shared lines outside its ink");
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QString error;
        QVERIFY2(encoder.write(card.image, card.ink, 75, buffer, error), qPrintable(error));
        QVERIFY2(buffer.data() == wholeJpeg(whole.image),
                 qPrintable(QStringLiteral("the JPEG card for \"%1\" differs").arg(name)));
    }

    // A card whose shared lines are other lines is drawn whole.
    const std::optional<CardLines> other =
        linesOf(QStringLiteral("别的卡片\n别的卡片\n别的卡片"), *font, background.height());
    QVERIFY(other);
    // None of these three lines matches those in the shared picture, and the card still holds the
    // last name's drawing, so all of it has to be replaced.
    QVERIFY(!lines->compose(card, background, *other, *font, qRgb(200, 20, 20)));
    CardOnBackground whole;
    QVERIFY(!composeOnBackground(whole, background, *other, *font, qRgb(200, 20, 20)));
    QVERIFY2(card.image == whole.image, "a card with other shared lines differs");
    // A card drawn whole reports one ink rectangle that covers the entire background.
    QCOMPARE(card.ink, std::vector<QRect>{background.rect()});
}

// Everything is drawn into images in memory, so a QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(tst_SharedCardLines)
#include "tst_sharedcardlines.moc"
