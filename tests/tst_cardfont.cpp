// SPDX-License-Identifier: MIT
#include "rendering/text/cardfont.h"
#include "rendering/text/fontfile.h"
#include "tests/systemfaults.h"
#include "tests/testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>

namespace {

// Draws a greeting with a font whose file changes after loading, and with a font that has drawn it
// before, and checks the result against a font that met neither. The first test loads the font,
// may hold its file in memory, changes the file, draws, and only then asks intact(); the picture
// counts just when that must be true. Both tests start from the same white card and load at 35, so
// pictures can be compared pixel for pixel.
enum class Change
{
    TruncatedToHalf,
    TruncatedToNothing,
    RewrittenInPlace,
    ReplacedByRename,
};

// NoCard asks that intact() turn false, whatever was drawn; OldCard asks that it stay true and
// that the pixels match the reference.
enum class Outcome
{
    OldCard,
    NoCard,
};

const QString greeting = QStringLiteral("Happy New Year 2027");

QImage blankCard()
{
    return filledPicture(480, 80, qRgb(255, 255, 255)).convertToFormat(QImage::Format_RGB888);
}

} // namespace

// QTest holds column values in QVariant, so both enums must be declared as metatypes, outside any
// namespace and before addColumn() first uses them.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Outcome)

// A font is read as it draws: a file changed under it must give the old card, the new one or
// none, never one with glyphs missing.
class tst_CardFont : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(dir.isValid()); }
    void changeWhileDrawing_data();
    void changeWhileDrawing();
    void glyphsDrawnAgainAsFirstDrawn_data();
    void glyphsDrawnAgainAsFirstDrawn();

private:
    // Shared by all rows, as QTest runs them on one object; a row writes font.ttf and pristine.ttf
    // again before it uses them.
    QTemporaryDir dir;
};

void tst_CardFont::changeWhileDrawing_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("held");
    QTest::addColumn<Outcome>("outcome");
    // Held in memory, the font reads nothing more, but a change still fails the cards.
    for (const bool held : {false, true}) {
        const char *const how = held ? ", held in memory" : ", read as drawn";
        QTest::addRow("truncated to half%s", how)
            << Change::TruncatedToHalf << held << Outcome::NoCard;
        QTest::addRow("truncated to nothing%s", how)
            << Change::TruncatedToNothing << held << Outcome::NoCard;
        QTest::addRow("rewritten in place%s", how)
            << Change::RewrittenInPlace << held << Outcome::NoCard;
        QTest::addRow("replaced by rename%s", how)
            << Change::ReplacedByRename << held << Outcome::OldCard;
    }
}

void tst_CardFont::changeWhileDrawing()
{
    QFETCH(Change, change);
    QFETCH(bool, held);
    QFETCH(Outcome, outcome);
    const QByteArray original = fileBytes(QFINDTESTDATA("fonts/dejavu-sans-subset.ttf"));
    QVERIFY(!original.isEmpty());
    const QString path = writeTestFile(dir.filePath("font.ttf"), original);
    const QString pristine = writeTestFile(dir.filePath("pristine.ttf"), original);

    QImage oldCard = blankCard();
    InputResult<CardFont> reference = CardFont::load(pristine, 35);
    QVERIFY(reference);
    QVERIFY2(!reference->drawLine(oldCard, 10, 10, greeting, qRgb(200, 0, 0)).isEmpty(),
             "the greeting drew nothing");

    InputResult<CardFont> font = CardFont::load(path, 35);
    QVERIFY(font);
    if (held) {
        // Holding comes before the change, so the font made here has the original's bytes.
        const std::shared_ptr<const FontFile> inMemory = font->file()->heldInMemory();
        QVERIFY(inMemory && inMemory->heldBytes());
        font = CardFont::fromFile(inMemory, 35);
        QVERIFY(font);
    }
    // Far enough apart that the file's times tell the versions apart.
    QThread::msleep(30);
    QFile file(path);
    switch (change) {
    case Change::TruncatedToHalf:
        QVERIFY(file.resize(original.size() / 2));
        break;
    case Change::TruncatedToNothing:
        QVERIFY(file.resize(0));
        break;
    case Change::RewrittenInPlace:
        // ReadWrite keeps the old content, where WriteOnly alone would empty the file first; with
        // as many bytes written as the original had, the size gives nothing away.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(withUnitsPerEm(original, 1024)), qint64(original.size()));
        file.close();
        break;
    case Change::ReplacedByRename: {
        // With other units per em the glyphs come out at another scale, so a card drawn from the
        // new file could not match the old one.
        const QString next = writeTestFile(dir.filePath("next.ttf"), withUnitsPerEm(original, 512));
        SKIP_WITHOUT(FaultInjector::ReplacingOpen);
        QVERIFY(replaceFile(next, path));
        break;
    }
    }

    QImage card = blankCard();
    font->drawLine(card, 10, 10, greeting, qRgb(200, 0, 0));
    if (outcome == Outcome::NoCard) {
        QVERIFY2(!font->intact(), "a font whose file changed while drawing passed as whole");
        return;
    }
    QVERIFY2(font->intact(), "the old file, still open, was taken for a changed one");
    QVERIFY2(card == oldCard, "the card differs from one drawn with the old font");
}

void tst_CardFont::glyphsDrawnAgainAsFirstDrawn_data()
{
    QTest::addColumn<QPoint>("first");
    QTest::addColumn<QPoint>("again");
    QTest::newRow("inside, then inside elsewhere") << QPoint(10, 10) << QPoint(57, 23);
    QTest::newRow("inside, then over the left edge") << QPoint(10, 10) << QPoint(-13, 10);
    QTest::newRow("inside, then over the bottom edge") << QPoint(10, 10) << QPoint(30, 52);
    // A mask cut at the edge when first drawn would lack pixels here, where the whole glyph shows
    // the second time.
    QTest::newRow("over the right edge, then inside") << QPoint(430, 10) << QPoint(10, 10);
    QTest::newRow("over the top edge, then over it again") << QPoint(10, -19) << QPoint(40, -23);
}

// A glyph's mask is kept from one line to the next, on the same font, and must give the very
// pixels a font that never drew it gives, on either side of the picture's edges.
void tst_CardFont::glyphsDrawnAgainAsFirstDrawn()
{
    QFETCH(QPoint, first);
    QFETCH(QPoint, again);
    const QString fontPath = QFINDTESTDATA("fonts/dejavu-sans-subset.ttf");
    InputResult<CardFont> used = CardFont::load(fontPath, 35);
    QVERIFY(used);
    QImage card = blankCard();
    QVERIFY(!used->drawLine(card, first.x(), first.y(), greeting, qRgb(200, 0, 0)).isEmpty());
    // Both second lines go onto copies of the same card, so any difference comes from the font.
    QImage twice = card;
    const QRect inked = used->drawLine(twice, again.x(), again.y(), greeting, qRgb(0, 0, 200));

    InputResult<CardFont> fresh = CardFont::load(fontPath, 35);
    QVERIFY(fresh);
    QImage expected = card;
    QCOMPARE(fresh->drawLine(expected, again.x(), again.y(), greeting, qRgb(0, 0, 200)), inked);
    // Two empty drawings would agree as well, so the line must have left ink.
    QVERIFY2(!inked.isEmpty(), "the second line drew nothing");
    QVERIFY2(twice == expected, "a glyph drawn again differs from the one a fresh font draws");
}

QTEST_GUILESS_MAIN(tst_CardFont)
#include "tst_cardfont.moc"
