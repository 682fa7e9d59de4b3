// SPDX-License-Identifier: MIT
#include "rendering/cardcomposer.h"
#include "rendering/cardlayout.h"
#include "rendering/text/cardfont.h"
#include "tests/pixelscans.h"
#include "tests/systemfaults.h"
#include "tests/testfiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

// Checks card composition by calling composeCard on files written to disk and comparing the
// resulting pixels with an independent source: raw glyph bounds, Qt's own text layout, a second
// card, or lines drawn directly with CardFont. The first test function must be initTestCase,
// because it makes the paper picture and font path the rest depend on. Rows from the _data
// functions feed the tests, whose content files come from content() and whose pictures are scanned
// for pixels that differ from the paper colour. CardInput and CardProblem are declared as
// metatypes here so that they can be columns of the failure rows.
Q_DECLARE_METATYPE(CardInput)
Q_DECLARE_METATYPE(CardProblem)

class tst_CardComposer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void linesLandWhereTheirGlyphsSay_data();
    void linesLandWhereTheirGlyphsSay();
    void linesOfEveryDirectionLandWhereQtPutsThem_data();
    void linesOfEveryDirectionLandWhereQtPutsThem();
    void everyLineBreakGivesTheSameCard();
    void colorsAreExactAndBlendedByCoverage_data();
    void colorsAreExactAndBlendedByCoverage();
    void backgroundColorsAreKept_data();
    void backgroundColorsAreKept();
    void textIsCutAtTheEdgesOfASmallPicture();
    void textAfterLongInvisibleRunsIsDrawn_data();
    void textAfterLongInvisibleRunsIsDrawn();
    void aLongLineInksToTheEdgeOfAWidePicture();
    void missingCharactersShowTheMissingGlyph_data();
    void missingCharactersShowTheMissingGlyph();
    void failuresSayWhichInputAndWhy_data();
    void failuresSayWhichInputAndWhy();
    void aChangedFontFileIsReadAgain_data();
    void aChangedFontFileIsReadAgain();
    void cardIsTheTextDrawnStraightOnThePicture_data();
    void cardIsTheTextDrawnStraightOnThePicture();

private:
    QString content(const QByteArray &bytes);
    std::optional<QImage> compose(const QString &contentPath, const QString &color = "red");

    // Holds nearly every file the tests write and is deleted with the test object, so paths into
    // it stay usable through the whole run.
    QTemporaryDir dir;
    QString backgroundPath;
    QString fontPath;
    // Gives glyph bounds straight from the font file, without going through the composer, so that
    // expected places do not come from the code under test.
    QRawFont referenceFont;
    // Shared by content() and the background picture test; it only grows, so a later file never
    // overwrites an earlier one.
    int fileCount = 0;
};

namespace {

// Each channel differs from the matching channel of all the text colours tested, so full-strength
// text can never pass for bare paper.
constexpr QRgb paper = qRgb(30, 60, 90);

// Alpha is masked off on both sides, so a pixel counts as ink only when its red, green or blue
// differs. Even faint antialiasing that shifts one channel by one step counts.
bool isInk(const QImage &card, int x, int y)
{
    return (card.pixel(x, y) & RGB_MASK) != (paper & RGB_MASK);
}

// The smallest rectangle holding every inked pixel of `area`.
QRect inkBounds(const QImage &card, const QRect &area)
{
    return otherColorBounds(card, paper, area);
}

// Compares the four edges separately, so a shift and a change of size are both caught. The
// tolerance is inclusive: with 2, a left edge of 182 matches 180 but 183 does not.
bool near(const QRect &actual, const QRect &expected, int tolerance)
{
    return qAbs(actual.left() - expected.left()) <= tolerance &&
           qAbs(actual.top() - expected.top()) <= tolerance &&
           qAbs(actual.right() - expected.right()) <= tolerance &&
           qAbs(actual.bottom() - expected.bottom()) <= tolerance;
}

// Right and bottom are QRect's inclusive last column and row, and a default-constructed rectangle
// prints as (0, 0) to (-1, -1), which in a failure message means no ink was found.
QString describe(const QRect &r)
{
    return QStringLiteral("(%1, %2) to (%3, %4)")
        .arg(r.left())
        .arg(r.top())
        .arg(r.right())
        .arg(r.bottom());
}

} // namespace

// Qt Test runs this once before the other tests. If a QVERIFY here fails, the remaining tests do
// not run, so they can use the paths and the reference font without checking them.
void tst_CardComposer::initTestCase()
{
    QVERIFY(dir.isValid());
    backgroundPath =
        writeTestPicture(dir.filePath("paper.png"), filledPicture(600, 400, paper), "PNG");
    fontPath = sampleFile("fonts/font.TTF");
    // Loaded at the same pixel size that compose() passes on, so its bounds can be compared with
    // card pixels without scaling.
    referenceFont = QRawFont(fontPath, cardTextPixelSize);
    QVERIFY(referenceFont.isValid());
}

// The number is raised before use, giving content-1.card, content-2.card and so on, so several
// contents can exist at once within one test.
QString tst_CardComposer::content(const QByteArray &bytes)
{
    return writeTestFile(dir.filePath(QStringLiteral("content-%1.card").arg(++fileCount)), bytes);
}

// The result of composeCard is turned into an optional here, which drops the failure's details;
// tests that need the input and problem call composeCard themselves.
std::optional<QImage> tst_CardComposer::compose(const QString &contentPath, const QString &color)
{
    return composeCard(contentPath, backgroundPath, fontPath, color, cardTextPixelSize);
}

void tst_CardComposer::linesLandWhereTheirGlyphsSay_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("drawn");           // one character per drawn line, in order
    QTest::addColumn<QVector<QPoint>>("origins"); // pen start and ascender line of each
    // A lone line is both first and last, so it is drawn twice. With no body lines the closing
    // line sits at y = 90, the same place as with two lines.
    QTest::newRow("one line greets and closes")
        << QByteArray("X") << "XX" << QVector<QPoint>{{180, 30}, {180, 90}};
    QTest::newRow("two lines") << QByteArray("X\nY") << "XY"
                               << QVector<QPoint>{{180, 30}, {180, 90}};
    // The first body line is at y = 80, further ones follow every 40 pixels, and the closing line
    // comes 50 below the last body line: 80 + 50 = 130 here, and 80 + 2 * 40 + 50 = 210 for five
    // lines.
    QTest::newRow("three lines") << QByteArray("X\nY\nZ") << "XYZ"
                                 << QVector<QPoint>{{180, 30}, {220, 80}, {180, 130}};
    // The trailing break leaves an empty fourth line that takes the closing role, so Z moves to
    // the body indent at x = 220 and y = 120, and nothing is drawn for the closing.
    QTest::newRow("final break makes Z a body line")
        << QByteArray("X\nY\nZ\n") << "XYZ" << QVector<QPoint>{{180, 30}, {220, 80}, {220, 120}};
    QTest::newRow("five lines") << QByteArray("A\nB\nC\nD\nE") << "ABCDE"
                                << QVector<QPoint>{
                                       {180, 30}, {220, 80}, {220, 120}, {220, 160}, {180, 210}};
    // The empty line draws no ink but still takes its body slot, so Z stays at y = 130 instead of
    // moving up to 90.
    QTest::newRow("empty body line draws nothing")
        << QByteArray("X\n\nZ") << "XZ" << QVector<QPoint>{{180, 30}, {180, 130}};
    QTest::newRow("Chinese") << QByteArray("福\n春\n寿") << "福春寿"
                             << QVector<QPoint>{{180, 30}, {220, 80}, {180, 130}};
}

void tst_CardComposer::linesLandWhereTheirGlyphsSay()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, drawn);
    QFETCH(QVector<QPoint>, origins);
    const std::optional<QImage> card = compose(content(text));
    QVERIFY(card);
    QCOMPARE(card->size(), QSize(600, 400));
    QCOMPARE(card->format(), QImage::Format_RGB888);

    // Starts as the whole card. The loop paints over the window of each expected glyph, so any ink
    // left at the end belongs to no expected line.
    QImage unexplained = card->copy();
    // The origins give the ascender line while glyph bounds are measured from the baseline, so the
    // ascent is added to y. Rounding it costs at most half a pixel, well within the tolerance of
    // 2.
    const int ascent = qRound(referenceFont.ascent());
    for (int i = 0; i < origins.size(); ++i) {
        const quint32 glyph = referenceFont.glyphIndexesForString(drawn.mid(i, 1)).value(0);
        const QRect expected = referenceFont.boundingRect(glyph).toAlignedRect().translated(
            origins[i] + QPoint(0, ascent));
        // The margin of 6 is wider than the tolerance of 2, so ink that is slightly out of place
        // is measured and reported with its real bounds instead of being clipped to look right.
        const QRect window = expected.adjusted(-6, -6, 6, 6);
        const QRect actual = inkBounds(*card, window);
        QVERIFY2(near(actual, expected, 2),
                 qPrintable(QStringLiteral("%1: ink %2, glyph says %3")
                                .arg(drawn.mid(i, 1), describe(actual), describe(expected))));
        // Both bounds are inclusive because QRect's right and bottom are the last column and row
        // inside the rectangle.
        for (int y = window.top(); y <= window.bottom(); ++y)
            for (int x = window.left(); x <= window.right(); ++x)
                unexplained.setPixel(x, y, paper);
    }
    QVERIFY2(inkBounds(unexplained, unexplained.rect()).isNull(),
             qPrintable("ink where no line belongs: " +
                        describe(inkBounds(unexplained, unexplained.rect()))));
}

void tst_CardComposer::linesOfEveryDirectionLandWhereQtPutsThem_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("Arabic with digits") << "سنة 2025 سعيدة";
    QTest::newRow("Hebrew with digits") << "שנה טובה 2025";
    QTest::newRow("Latin then Arabic") << "Happy New Year سنة جديدة سعيدة";
    QTest::newRow("Arabic then Latin") << "مرحبا Happy";
}

// The ink of a line, whatever its directions, starts at the pen and ends where Qt's own text
// layout of the same line in the same font ends.
void tst_CardComposer::linesOfEveryDirectionLandWhereQtPutsThem()
{
    QFETCH(QString, line);
    const QString fixture = QFINDTESTDATA("fonts/dejavu-sans-subset.ttf");
    // Qt needs the file registered before a QFont can select it by family. The composer gets the
    // same file by path, so both sides draw with the same glyphs.
    const int id = QFontDatabase::addApplicationFont(fixture);
    QVERIFY2(id >= 0, "the fixture font does not load");
    const std::optional<QImage> card =
        composeCard(content(line.toUtf8()), backgroundPath, fixture, "red", cardTextPixelSize);
    QVERIFY(card);

    QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
    font.setPixelSize(cardTextPixelSize);
    // Hinting would move outlines to the pixel grid and could change widths along the line, making
    // the right edge differ for reasons unrelated to layout.
    font.setHintingPreference(QFont::PreferNoHinting);
    // Without this Qt could take characters the fixture lacks from another installed font, and the
    // reference would then depend on the machine.
    font.setStyleStrategy(QFont::NoFontMerging);
    QImage reference = filledPicture(card->width(), card->height(), paper);
    QPainter painter(&reference);
    painter.setFont(font);
    painter.setPen(QColor(Qt::red));
    // Lets Qt take the base direction from the text itself, so a line starting with Arabic or
    // Hebrew is ordered right to left and one starting with Latin left to right.
    painter.setLayoutDirection(Qt::LayoutDirectionAuto);
    // drawText takes a baseline position, while greetingOrigin is at the ascender line, hence the
    // added ascent.
    painter.drawText(QPointF(greetingOrigin) + QPointF(0, QFontMetrics(font).ascent()), line);
    painter.end();

    // The greeting line alone: the closing line below it starts at y = 90.
    const QRect band(0, 0, card->width(), 88);
    const QRect actual = inkBounds(*card, band);
    const QRect expected = inkBounds(reference, band);
    QVERIFY2(!expected.isNull() && near(actual, expected, 2),
             qPrintable(
                 QStringLiteral("ink %1, Qt's ink %2").arg(describe(actual), describe(expected))));
    // Matching Qt alone would not show where the line begins, so this ties the left edge to the
    // pen at x = 180, with a quarter of the text size allowed for the first glyph's side bearing.
    QVERIFY2(qAbs(actual.left() - 180) <= cardTextPixelSize / 4, qPrintable(describe(actual)));
}

void tst_CardComposer::everyLineBreakGivesTheSameCard()
{
    const std::optional<QImage> lineFeeds = compose(content("新年\n快乐\n万事\n如意"));
    const std::optional<QImage> crLineFeeds = compose(content("新年\r\n快乐\r\n万事\r\n如意"));
    const std::optional<QImage> carriageReturns = compose(content("新年\r快乐\r万事\r如意"));
    QVERIFY(lineFeeds && crLineFeeds && carriageReturns);
    // Three blank cards would also be equal, so there must be ink before the comparisons mean
    // anything.
    QVERIFY(!inkBounds(*lineFeeds, lineFeeds->rect()).isNull());
    QCOMPARE(*crLineFeeds, *lineFeeds);
    QCOMPARE(*carriageReturns, *lineFeeds);
}

void tst_CardComposer::colorsAreExactAndBlendedByCoverage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRgb>("color");
    QTest::newRow("red") << "red" << qRgb(255, 0, 0);
    QTest::newRow("white") << "white" << qRgb(255, 255, 255);
    QTest::newRow("black") << "black" << qRgb(0, 0, 0);
    QTest::newRow("blue") << "blue" << qRgb(0, 0, 255);
    QTest::newRow("yellow") << "yellow" << qRgb(255, 255, 0);
    // CSS green has 128 in the green channel, whereas Qt::green has 255, so this row tells the two
    // apart.
    QTest::newRow("green is CSS green") << "green" << qRgb(0, 128, 0);
}

void tst_CardComposer::colorsAreExactAndBlendedByCoverage()
{
    QFETCH(QString, name);
    QFETCH(QRgb, color);
    // The filled square supplies a large area of full coverage and the character supplies many
    // partly covered edges, so one card serves both counts.
    const std::optional<QImage> card = compose(content("■福"), name);
    QVERIFY(card);
    int solid = 0;
    int edges = 0;
    for (int y = 0; y < card->height(); ++y)
        for (int x = 0; x < card->width(); ++x) {
            const QRgb pixel = card->pixel(x, y);
            if (!isInk(*card, x, y))
                continue;
            // Exact colour is counted as solid and left out of the edge count, so neither total
            // can hide a lack of the other.
            if ((pixel & RGB_MASK) == (color & RGB_MASK)) {
                ++solid;
                continue;
            }
            ++edges;
            // Antialiased edges lie between the paper and the colour in every channel.
            const auto between = [](int value, int a, int b) {
                return value >= qMin(a, b) && value <= qMax(a, b);
            };
            // For red text on this paper, a blend must have red in 30 to 255, green in 0 to 60 and
            // blue in 0 to 90. A pixel outside these ranges means wrong blending or swapped
            // channels.
            QVERIFY2(between(qRed(pixel), qRed(paper), qRed(color)) &&
                         between(qGreen(pixel), qGreen(paper), qGreen(color)) &&
                         between(qBlue(pixel), qBlue(paper), qBlue(color)),
                     qPrintable(QStringLiteral("pixel (%1, %2) is not a blend").arg(x).arg(y)));
        }
    // The minimum counts guard against a pass with nothing drawn, since the loop above checks only
    // the ink it finds.
    QVERIFY2(solid > 200, "the filled square must show the exact colour");
    QVERIFY2(edges > 20, "edges must be antialiased");
}

void tst_CardComposer::backgroundColorsAreKept_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QRgb>("expected");

    // ARGB32 is not premultiplied, so it can hold a colour at alpha 0; a premultiplied format
    // would reduce these pixels to black before they were encoded.
    QImage transparent(40, 20, QImage::Format_ARGB32);
    transparent.fill(qRgba(200, 100, 50, 0));
    QTest::newRow("transparent pixels keep their stored colour")
        << encodedPicture(transparent, "PNG") << qRgb(200, 100, 50);
    QImage translucent(40, 20, QImage::Format_ARGB32);
    translucent.fill(qRgba(20, 220, 140, 90));
    QTest::newRow("translucent pixels are not blended")
        << encodedPicture(translucent, "PNG") << qRgb(20, 220, 140);
    QImage grey(40, 20, QImage::Format_Grayscale8);
    grey.fill(77);
    QTest::newRow("greyscale gives three equal channels")
        << encodedPicture(grey, "PNG") << qRgb(77, 77, 77);
    // Every pixel is index 0, whose entry has alpha 0, so the expected colour comes from a palette
    // entry that viewers would treat as invisible.
    QImage palette(40, 20, QImage::Format_Indexed8);
    palette.setColorTable({qRgba(10, 20, 30, 0), qRgb(250, 250, 250)});
    palette.fill(0);
    QTest::newRow("palette with a transparent entry")
        << encodedPicture(palette, "PNG") << qRgb(10, 20, 30);
    QTest::newRow("grey marked transparent by a colour key")
        << greyPngWithKey(QSize(40, 20), 255, 255) << qRgb(255, 255, 255);
    // One step away from the key value, so a decoder that mixes up the two greys, or alters greys
    // near the key, gives a different result from the row above.
    QTest::newRow("grey beside the colour key")
        << greyPngWithKey(QSize(40, 20), 254, 255) << qRgb(254, 254, 254);
    const QSize size(40, 20);
    // Low alphas show up a round trip through premultiplied colour: at alpha 3, red 200 becomes
    // 200 * 3 / 255, about 2, and comes back as 170. At alpha 0 the colour would be lost entirely.
    for (const int alpha : {0, 3, 128})
        QTest::addRow("TIFF with unassociated alpha %d", alpha)
            << rgbaTiff(size, 200, 100, 50, quint8(alpha), false) << qRgb(200, 100, 50);
    QTest::newRow("TIFF with unassociated alpha 0, 16 bits a sample")
        << rgbaTiff(size, 200, 100, 50, 0, false, 16) << qRgb(200, 100, 50);
    // Dividing by the alpha would turn red 100 into 100 * 255 / 128, about 199. The expected value
    // is the stored 100, so no such division may happen.
    QTest::newRow("TIFF with associated alpha, taken as stored")
        << rgbaTiff(size, 100, 50, 25, 128, true) << qRgb(100, 50, 25);
}

void tst_CardComposer::backgroundColorsAreKept()
{
    QFETCH(QByteArray, picture);
    QFETCH(QRgb, expected);
    // Reading TIFF depends on an image plugin, so its rows are skipped with a reason where it is
    // missing, rather than reported as failures.
    if (const QString missing = missingTiffPlugin(picture); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    // Named for no format: the content says which it is.
    const QString path =
        writeTestFile(dir.filePath(QString("picture-%1").arg(++fileCount)), picture);
    // Empty content leaves the picture bare, so the corner pixels compared below show the
    // background's conversion alone.
    const std::optional<QImage> card =
        composeCard(content(""), path, fontPath, "red", cardTextPixelSize);
    QVERIFY(card);
    QCOMPARE(card->format(), QImage::Format_RGB888);
    QCOMPARE(card->size(), QSize(40, 20));
    // The first and last pixel of the 40 x 20 picture are compared, so a conversion that goes
    // wrong part of the way through the rows is noticed.
    QCOMPARE(card->pixel(0, 0), expected);
    QCOMPARE(card->pixel(39, 19), expected);
}

void tst_CardComposer::textIsCutAtTheEdgesOfASmallPicture()
{
    // With the pen at (180, 30), only 20 columns and 20 rows of the greeting fit in 200 x 50, and
    // the second line at y = 90 lies wholly below the picture.
    const QString small =
        writeTestPicture(dir.filePath("small.png"), filledPicture(200, 50, paper), "PNG");
    const std::optional<QImage> card =
        composeCard(content("XXXXXXXXXX\nYYYYYYYYYY"), small, fontPath, "red", cardTextPixelSize);
    QVERIFY(card);
    QCOMPARE(card->size(), QSize(200, 50));
    const QRect ink = inkBounds(*card, card->rect());
    QVERIFY2(!ink.isNull(), "the start of the greeting must show");
    QVERIFY2(ink.left() >= 178, qPrintable(describe(ink)));
    // Ink must reach the last column, 199, and the last row, 49: a glyph crossing an edge is
    // clipped there and not left out as a whole.
    QCOMPARE(ink.right(), 199);
    QCOMPARE(ink.bottom(), 49);
}

void tst_CardComposer::textAfterLongInvisibleRunsIsDrawn_data()
{
    QTest::addColumn<QString>("run"); // before the X
    QTest::newRow("3,000 zero-width spaces") << QString(3000, QChar(0x200B));
    QTest::newRow("3,000 zero-width joiners") << QString(3000, QChar(0x200D));
    // Three different invisible characters repeated 1,000 times make the same 3,000 as the other
    // rows, but with no two equal neighbours.
    QTest::newRow("3,000 soft hyphens, word joiners and non-joiners")
        << QString::fromUtf16(u"\u00AD\u2060\u200C").repeated(1000);
}

// Invisible characters before the text draw nothing, however many: the X lands where it would
// without them.
void tst_CardComposer::textAfterLongInvisibleRunsIsDrawn()
{
    QFETCH(QString, run);
    const QString wide =
        writeTestPicture(dir.filePath("wide.png"), filledPicture(800, 200, paper), "PNG");
    const QString plain = content("X");
    const QString hidden = content((run + "X").toUtf8());
    const std::optional<QImage> expected =
        composeCard(plain, wide, fontPath, "red", cardTextPixelSize);
    // Both files are written and the plain card is composed before the clock starts, so the limit
    // measures only the composing of the hidden text.
    QElapsedTimer clock;
    clock.start();
    const std::optional<QImage> card =
        composeCard(hidden, wide, fontPath, "red", cardTextPixelSize);
    const qint64 elapsed = clock.elapsed();
    QVERIFY(card && expected);
    // Rows 0 to 79 hold the greeting only, as the closing copy of the single line starts at y =
    // 90.
    const QRect ink = inkBounds(*card, QRect(0, 0, 800, 80));
    // A tolerance of 0 demands identical bounds: even one pixel of advance added up over the run
    // would fail.
    QVERIFY2(near(ink, inkBounds(*expected, QRect(0, 0, 800, 80)), 0), qPrintable(describe(ink)));
    // Equal bounds could both be wrong or both empty, so the X must also start within ten pixels
    // of the pen.
    QVERIFY2(ink.left() >= 180 && ink.left() < 190 && ink.top() >= 30, qPrintable(describe(ink)));
    QVERIFY2(elapsed < 1000, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
}

// A line of thousands of narrow characters is drawn across the whole of a wide picture, up to
// its last character: 2,300 apostrophes of 12.3 pixels end about 100 pixels before the edge.
void tst_CardComposer::aLongLineInksToTheEdgeOfAWidePicture()
{
    const QString wide =
        writeTestPicture(dir.filePath("very-wide.png"), filledPicture(28'455, 100, paper), "PNG");
    const QString line(2300, QChar('\''));
    QElapsedTimer clock;
    clock.start();
    const std::optional<QImage> card =
        composeCard(content(line.toUtf8()), wide, fontPath, "red", cardTextPixelSize);
    const qint64 elapsed = clock.elapsed();
    QVERIFY(card);
    const QRect ink = inkBounds(*card, card->rect());
    // The picture's last column is 28,454, so ink ending between 28,300 and 28,400 was ended by
    // the text and not by the edge. The closing copy starts at the same x and has the same text,
    // so it does not shift the right end.
    QVERIFY2(ink.right() > 28'300 && ink.right() < 28'400, qPrintable(describe(ink)));
    QVERIFY2(elapsed < 1000, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
}

void tst_CardComposer::missingCharactersShowTheMissingGlyph_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("character the font lacks") << QByteArray("\xF4\x8F\xBF\xBD"); // U+10FFFD
    // Valid as neither UTF-8 nor GB18030, and no UTF-16 byte-order mark.
    QTest::newRow("malformed UTF-8") << QByteArray("\xFD\xFF\xFE");
}

void tst_CardComposer::missingCharactersShowTheMissingGlyph()
{
    QFETCH(QByteArray, text);
    const std::optional<QImage> card = compose(content(text));
    QVERIFY(card);
    // Covers x 170 to 369 and y 20 to 79, around the greeting's pen, so ink from the closing line
    // at y = 90 cannot satisfy the check.
    const QRect ink = inkBounds(*card, QRect(170, 20, 200, 60));
    QVERIFY2(!ink.isNull(), "something must be drawn for the greeting");
}

void tst_CardComposer::failuresSayWhichInputAndWhy_data()
{
    QTest::addColumn<QString>("contentPath");
    QTest::addColumn<QString>("backgroundPath");
    QTest::addColumn<QString>("fontPath");
    QTest::addColumn<QString>("color");
    QTest::addColumn<CardInput>("input");
    QTest::addColumn<CardProblem>("problem");

    const QString good = writeTestFile(dir.filePath("good.card"), "X");
    // This picture was written by initTestCase; the rows use it as the background that works.
    const QString paperPath = dir.filePath("paper.png");
    const QString font = sampleFile("fonts/font.TTF");
    const QString garbage = writeTestFile(dir.filePath("garbage.png"), "this is not a picture");
    // At four bytes a pixel the declared size would need 40 billion bytes, so the size has to be
    // refused before any pixels are allocated.
    const QString huge = writeTestFile(dir.filePath("huge.png"), pngDeclaring(100000, 100000));
    const QString textFont = writeTestFile(dir.filePath("font.ttf"), "not a font at all");
    const QString emptyFont = writeTestFile(dir.filePath("empty.ttf"), "");
    const QString missing = dir.filePath("nothing.png");
    // The rows' compressed data start right after the header; the directory is at the end.
    QByteArray damagedTiff = rgbaTiff(QSize(64, 64), 200, 100, 50, 0, false);
    // Sixteen bytes are replaced by sixteen, so every offset after them still holds: the file
    // reads as a TIFF up to the point where its rows are decoded.
    damagedTiff.replace(8, 16, QByteArray(16, '\xff'));
    const QString damaged = writeTestFile(dir.filePath("damaged.tif"), damagedTiff);

    // Most rows spoil a single input and keep the others good, so the reported input can only be
    // the one the row is about.
    QTest::newRow("empty content path")
        << "" << paperPath << font << "red" << CardInput::Content << CardProblem::Missing;
    QTest::newRow("missing background")
        << good << missing << font << "red" << CardInput::Background << CardProblem::Missing;
    QTest::newRow("content path is a folder")
        << dir.path() << paperPath << font << "red" << CardInput::Content << CardProblem::Folder;
    QTest::newRow("font path is a folder")
        << good << paperPath << dir.path() << "red" << CardInput::Font << CardProblem::Folder;
    QTest::newRow("font path is a device")
        << good << paperPath << "/dev/null"
        << "red" << CardInput::Font << CardProblem::NotRegularFile;
    // All three files are unusable here, each in its own way, so the result shows the order of
    // checking: content is reported ahead of background and font.
    QTest::newRow("the first unusable input is named")
        << dir.path() << missing << emptyFont << "red" << CardInput::Content << CardProblem::Folder;
    QTest::newRow("garbage picture")
        << good << garbage << font << "red" << CardInput::Background << CardProblem::NotAPicture;
    QTest::newRow("TIFF with alpha and damaged rows")
        << good << damaged << font << "red" << CardInput::Background << CardProblem::NotAPicture;
    QTest::newRow("picture declaring 100000 x 100000")
        << good << huge << font << "red" << CardInput::Background << CardProblem::PictureTooLarge;
    QTest::newRow("text file named .ttf")
        << good << paperPath << textFont << "red" << CardInput::Font << CardProblem::NotAFont;
    QTest::newRow("empty font file")
        << good << paperPath << emptyFont << "red" << CardInput::Font << CardProblem::NotAFont;
    QTest::newRow("unknown colour")
        << good << paperPath << font << "purple" << CardInput::Color << CardProblem::UnknownColor;
}

void tst_CardComposer::failuresSayWhichInputAndWhy()
{
    QFETCH(QString, contentPath);
    QFETCH(QString, backgroundPath);
    QFETCH(QString, fontPath);
    QFETCH(QString, color);
    QFETCH(CardInput, input);
    QFETCH(CardProblem, problem);
    // Only the row with a device path needs this condition, so the other rows run whatever the
    // system offers.
    if (fontPath.startsWith(QLatin1String("/dev/")))
        SKIP_WITHOUT(FaultInjector::DeviceFile);
    // The result type is kept instead of the optional used elsewhere, because failure() is what
    // names the input and the problem.
    const CardResult<QImage> card =
        composeCard(contentPath, backgroundPath, fontPath, color, cardTextPixelSize);
    QVERIFY(!card);
    QCOMPARE(card.failure().input, input);
    QCOMPARE(card.failure().problem, problem);
}

void tst_CardComposer::aChangedFontFileIsReadAgain_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("rewritten in place, same size") << "rewrite";
    QTest::newRow("replaced by renaming") << "rename";
    QTest::newRow("removed") << "remove";
}

// Composing again reuses the font only while its file is unchanged.
void tst_CardComposer::aChangedFontFileIsReadAgain()
{
    QFETCH(QString, change);
    QTemporaryDir fonts;
    QVERIFY(fonts.isValid());
    // The test's own cache is passed to all three compositions, so whether the font is reused
    // depends only on what happens here and not on earlier tests.
    FontCache cache;
    QFile sample(fontPath);
    QVERIFY(sample.open(QIODevice::ReadOnly));
    const QByteArray original = sample.readAll();
    // Glyphs half as large (the em is 1000 units), in a file of the same size.
    const QByteArray smaller = withUnitsPerEm(original, 2000);
    const QString font = writeTestFile(fonts.filePath("font.ttf"), original);
    const QString text = content("新年快乐");
    // Fills the cache with the original font. Without this first card there would be nothing stale
    // to reuse later.
    const std::optional<QImage> before =
        composeCard(text, backgroundPath, font, "red", cardTextPixelSize, cache);
    QVERIFY(before);

    // The path stays the same in each branch: the first changes the bytes of the existing file,
    // the second puts another file in its place, and the last leaves nothing there.
    if (change == "rewrite") {
        writeTestFile(font, smaller);
    } else if (change == "rename") {
        const QString other = writeTestFile(fonts.filePath("other.ttf"), smaller);
        SKIP_WITHOUT(FaultInjector::ReplacingOpen);
        QVERIFY(replaceFile(other, font));
    } else {
        SKIP_WITHOUT(FaultInjector::RemovingOpen);
        QVERIFY(QFile::remove(font));
    }

    const std::optional<QImage> after =
        composeCard(text, backgroundPath, font, "red", cardTextPixelSize, cache);
    if (change == "remove") {
        // A card here would mean the cached font outlived its file.
        QVERIFY2(!after, "a removed font still made a card");
        return;
    }
    // The same smaller font under a path this cache has not been given before, so it cannot be
    // served from the entry for the original.
    const std::optional<QImage> fresh =
        composeCard(text, backgroundPath, writeTestFile(fonts.filePath("fresh.ttf"), smaller),
                    "red", cardTextPixelSize, cache);
    QVERIFY(after && fresh);
    // The first check shows that the old font is gone; the second shows that the new one is used
    // throughout, with no glyphs left over from the old.
    QVERIFY2(*after != *before, "the card was drawn with the old font");
    QVERIFY2(*after == *fresh, "the card differs from one drawn with the new font alone");
}

void tst_CardComposer::cardIsTheTextDrawnStraightOnThePicture_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("fileFormat");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QSize>("size");
    const QByteArray card = QStringLiteral("新年快乐\n万事如意，阖家幸福\n敬上").toUtf8();
    QTest::newRow("32-bit picture") << card << int(QImage::Format_RGB32) << QByteArray("PNG")
                                    << cardTextPixelSize << QSize(500, 700);
    QTest::newRow("picture with alpha") << card << int(QImage::Format_ARGB32) << QByteArray("PNG")
                                        << cardTextPixelSize << QSize(500, 700);
    QTest::newRow("photo") << card << int(QImage::Format_RGB32) << QByteArray("JPG")
                           << cardTextPixelSize << QSize(500, 700);
    QTest::newRow("greyscale") << card << int(QImage::Format_Grayscale8) << QByteArray("PNG")
                               << cardTextPixelSize << QSize(500, 700);
    QTest::newRow("one line, greeting and closing")
        << QStringLiteral("新年快乐").toUtf8() << int(QImage::Format_RGB32) << QByteArray("PNG")
        << cardTextPixelSize << QSize(500, 700);
    // Forty breaks give 41 lines: a greeting, 39 body lines and an empty closing. Body lines run
    // to y = 80 + 38 * 40 = 1600 in a picture 700 high, so those from y = 720 on cannot show.
    // Thirty characters a line also run past the right edge.
    QTest::newRow("lines running past the bottom")
        << QByteArray("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十\n").repeated(40)
        << int(QImage::Format_RGB32) << QByteArray("PNG") << cardTextPixelSize << QSize(500, 700);
    // Body lines stay 40 pixels apart whatever the text size, so glyphs of 1000 pixels overlap
    // about 25 of their neighbours, and the last lines start far below the 3000-pixel picture.
    QTest::newRow("glyphs too large to lay out aside")
        << QStringLiteral("国\n").toUtf8().repeated(200) << int(QImage::Format_RGB32)
        << QByteArray("PNG") << 1000 << QSize(3000, 3000);
}

// Composition draws into the decoder's 32-bit pixels, converts afterwards and skips lines that
// cannot reach the picture; the card must be every line drawn at its place straight onto the
// picture converted to RGB888 first.
void tst_CardComposer::cardIsTheTextDrawnStraightOnThePicture()
{
    QFETCH(QByteArray, text);
    QFETCH(int, format);
    QFETCH(QByteArray, fileFormat);
    QFETCH(int, pixelSize);
    QFETCH(QSize, size);
    const QString textPath = content(text);
    const QString background = writeTestPicture(
        dir.filePath("straight." + QString::fromLatin1(fileFormat).toLower()),
        texturedPicture(size.width(), size.height(), QImage::Format(format)), fileFormat);

    // Read back from the written file and not taken from the picture in memory, because JPEG
    // changes pixels and the composer sees only the file.
    QImage expected = QImage(background).convertToFormat(QImage::Format_RGB888);
    InputResult<CardFont> cardFont = CardFont::load(fontPath, pixelSize);
    QVERIFY(!expected.isNull() && cardFont);
    // Every line, those below the picture included, at the places of the card's layout, which
    // linesLandWhereTheirGlyphsSay checks against the glyphs themselves.
    const QStringList lines = QString::fromUtf8(text).split('\n');
    // First and last lines are not body lines. One line alone would give -1, so the count is held
    // at 0.
    const int bodyLines = std::max(0, int(lines.size()) - 2);
    const QRgb green = qRgb(0, 128, 0);
    cardFont->drawLine(expected, greetingOrigin.x(), greetingOrigin.y(), lines.first(), green);
    for (int k = 1; k <= bodyLines; ++k)
        cardFont->drawLine(expected, firstBodyOrigin.x(),
                           firstBodyOrigin.y() + bodyLineStep * (k - 1), lines[k], green);
    // With no body lines this gives 80 - 40 + 50 = 90, the closing place used for one or two
    // lines, so that case needs no branch.
    cardFont->drawLine(expected, greetingOrigin.x(),
                       firstBodyOrigin.y() + bodyLineStep * (bodyLines - 1) + closingGap,
                       lines.last(), green);

    const std::optional<QImage> card =
        composeCard(textPath, background, fontPath, "green", pixelSize);
    QVERIFY(card);
    // Every pixel must match, with no tolerance, so blending into 32-bit pixels has to round
    // exactly as blending into RGB888 does.
    QCOMPARE(*card, expected);
}

// Supplies main() with the application object that fonts and text painting need. The moc file is
// included after it because the Q_OBJECT class is declared in this .cpp, and its meta-object code
// needs the class definition.
QTEST_MAIN(tst_CardComposer)
#include "tst_cardcomposer.moc"
