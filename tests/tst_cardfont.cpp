// SPDX-License-Identifier: MIT
#include "rendering/text/cardfont.h"
#include "tests/testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>

namespace {

// What happens to the font file between loading it and drawing with it. The first two make it
// shorter, the third keeps its length, and the last leaves the opened file untouched.
enum class Change
{
    TruncatedToHalf,
    TruncatedToNothing,
    RewrittenInPlace,
    ReplacedByRename,
};

// OldCard means the drawing must match the unchanged font pixel for pixel; NoCard means the font
// must report that it is no longer intact.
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

private:
    QTemporaryDir dir;
};

void tst_CardFont::changeWhileDrawing_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("truncated to half") << Change::TruncatedToHalf << Outcome::NoCard;
    QTest::newRow("truncated to nothing") << Change::TruncatedToNothing << Outcome::NoCard;
    QTest::newRow("rewritten in place") << Change::RewrittenInPlace << Outcome::NoCard;
    QTest::newRow("replaced by rename") << Change::ReplacedByRename << Outcome::OldCard;
}

// The order matters: load, change the file, draw, then ask intact(), since the change has to fall
// between opening the font and reading its glyphs.
void tst_CardFont::changeWhileDrawing()
{
    QFETCH(Change, change);
    QFETCH(Outcome, outcome);
    const QByteArray original = fileBytes(QFINDTESTDATA("fonts/dejavu-sans-subset.ttf"));
    QVERIFY(!original.isEmpty());
    const QString path = writeTestFile(dir.filePath("font.ttf"), original);
    const QString pristine = writeTestFile(dir.filePath("pristine.ttf"), original);

    // Drawn from a separate copy that no row touches, to serve as the card of the old font.
    QImage oldCard = blankCard();
    InputResult<CardFont> reference = CardFont::load(pristine, 35);
    QVERIFY(reference);
    QVERIFY2(!reference->drawLine(oldCard, 10, 10, greeting, qRgb(200, 0, 0)).isEmpty(),
             "the greeting drew nothing");

    InputResult<CardFont> font = CardFont::load(path, 35);
    QVERIFY(font);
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
        // ReadWrite does not truncate, and the new bytes are as many as the old, so the same file
        // keeps its size and only its contents and times change.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(withUnitsPerEm(original, 1024)), qint64(original.size()));
        file.close();
        break;
    case Change::ReplacedByRename: {
        const QString next = writeTestFile(dir.filePath("next.ttf"), withUnitsPerEm(original, 512));
        // The path now names a new file, while the one already opened keeps its old bytes, so
        // drawing can finish as if nothing had happened.
        QVERIFY(std::rename(QFile::encodeName(next).constData(),
                            QFile::encodeName(path).constData()) == 0);
        break;
    }
    }

    QImage card = blankCard();
    // The result is not looked at here, because for a changed file the pixels do not count:
    // intact() decides whether the card may be used.
    font->drawLine(card, 10, 10, greeting, qRgb(200, 0, 0));
    if (outcome == Outcome::NoCard) {
        QVERIFY2(!font->intact(), "a font whose file changed while drawing passed as whole");
        return;
    }
    QVERIFY2(font->intact(), "the old file, still open, was taken for a changed one");
    QVERIFY2(card == oldCard, "the card differs from one drawn with the old font");
}

// Creates no GUI application, so loading and drawing with CardFont must work without one.
QTEST_GUILESS_MAIN(tst_CardFont)
#include "tst_cardfont.moc"
