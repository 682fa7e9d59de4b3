// SPDX-License-Identifier: MIT
#include "rendering/cardlayout.h"
#include "rendering/text/linelayout.h"

#include <QTest>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>

// Lines of every direction and script come out in the order a reader expects.
class tst_LineLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void glyphsComeInVisualOrder_data();
    void glyphsComeInVisualOrder();
    void aLongLineShowsWhatTheWholeLineWould_data();
    void aLongLineShowsWhatTheWholeLineWould();
    void aLineIsShapedUntilItReachesTheEdge_data();
    void aLineIsShapedUntilItReachesTheEdge();
    void textThatNeverMovesThePenStopsShaping();
    void overlongRunsAreCutBeforeShaping_data();
    void overlongRunsAreCutBeforeShaping();

private:
    FT_Face face(const QString &name);

    template <auto Destroy> struct CDeleter
    {
        template <typename T> void operator()(T *handle) const { Destroy(handle); }
    };
    std::unique_ptr<FT_LibraryRec_, CDeleter<&FT_Done_FreeType>> library;
    std::unique_ptr<FT_FaceRec_, CDeleter<&FT_Done_Face>> rightToLeft;
    std::unique_ptr<FT_FaceRec_, CDeleter<&FT_Done_Face>> devanagari;
};

namespace {

constexpr qint64 farAway = qint64(1) << 40; // 26.6: wider than any line

// The line as the glyphs show it, left to right: each glyph stands for the character of its
// cluster whose own glyph it is, or for the cluster's first character when shaping made it
// (a joining form, a conjunct). `shapedForms` counts the latter.
QString visualOrder(FT_Face face, const QString &line, const std::vector<PlacedGlyph> &glyphs,
                    int &shapedForms)
{
    QString shown;
    shapedForms = 0;
    for (const PlacedGlyph &glyph : glyphs) {
        int end = line.size();
        for (const PlacedGlyph &other : glyphs)
            if (other.cluster > glyph.cluster)
                end = std::min(end, other.cluster);
        QString character = line.mid(glyph.cluster, 1);
        bool own = false;
        for (int i = glyph.cluster; i < end && !own; ++i) {
            if (FT_Get_Char_Index(face, line.at(i).unicode()) == glyph.glyph) {
                character = line.mid(i, 1);
                own = true;
            }
        }
        shapedForms += own ? 0 : 1;
        shown += character;
    }
    return shown;
}

} // namespace

FT_Face tst_LineLayout::face(const QString &name)
{
    return name == "devanagari" ? devanagari.get() : rightToLeft.get();
}

void tst_LineLayout::initTestCase()
{
    FT_Library handle = nullptr;
    QCOMPARE(FT_Init_FreeType(&handle), 0);
    library.reset(handle);
    const auto open = [&](const char *file) {
        const QString path = QFINDTESTDATA(QStringLiteral("fonts/") + file);
        FT_Face face = nullptr;
        if (path.isEmpty() ||
            FT_New_Face(library.get(), QFile::encodeName(path).constData(), 0, &face) != 0 ||
            FT_Set_Pixel_Sizes(face, 0, cardTextPixelSize) != 0)
            qFatal("cannot load the fixture font %s", file);
        return face;
    };
    rightToLeft.reset(open("dejavu-sans-subset.ttf"));
    devanagari.reset(open("lohit-devanagari.ttf"));
}

void tst_LineLayout::glyphsComeInVisualOrder_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");    // the line's characters as they stand, left to right
    QTest::addColumn<bool>("shapedForms"); // whether shaping replaced any character's own glyph

    QTest::newRow("left-to-right control") << "rtl"
                                           << "Happy New Year 2025"
                                           << "Happy New Year 2025" << false;
    QTest::newRow("Arabic with digits") << "rtl"
                                        << "سنة 2025 سعيدة"
                                        << "ةديعس 2025 ةنس" << true;
    QTest::newRow("Hebrew with digits") << "rtl"
                                        << "שנה טובה 2025"
                                        << "2025 הבוט הנש" << false;
    QTest::newRow("Latin then Arabic") << "rtl"
                                       << "Happy New Year سنة جديدة سعيدة"
                                       << "Happy New Year ةديعس ةديدج ةنس" << true;
    QTest::newRow("Latin then Hebrew") << "rtl"
                                       << "Hello שלום עולם"
                                       << "Hello םלוע םולש" << false;
    QTest::newRow("Chinese then Arabic") << "rtl"
                                         << "新年 مرحبا"
                                         << "新年 ابحرم" << true;
    QTest::newRow("Arabic then Latin") << "rtl"
                                       << "مرحبا Happy"
                                       << "Happy ابحرم" << true;
    QTest::newRow("neutral characters only") << "rtl"
                                             << "!? 2025 ..."
                                             << "!? 2025 ..." << false;
    // The vowel sign I stands before the consonant it follows in the text; the conjunct of NA
    // and DA stands as NA.
    QTest::newRow("Devanagari") << "devanagari"
                                << "कि हिन्दी"
                                << "िक िहनदी" << true;
}

void tst_LineLayout::glyphsComeInVisualOrder()
{
    QFETCH(QString, font);
    QFETCH(QString, line);
    QFETCH(QString, shown);
    QFETCH(bool, shapedForms);

    const std::vector<PlacedGlyph> glyphs = layOutLine(face(font), line, farAway);
    int shaped = 0;
    QCOMPARE(visualOrder(face(font), line, glyphs, shaped), shown);
    QCOMPARE(shaped > 0, shapedForms);
    for (std::size_t i = 1; i < glyphs.size(); ++i)
        QVERIFY2(glyphs[i].x >= glyphs[i - 1].x || glyphs[i].y != 0,
                 "glyphs on the baseline must advance from left to right");
}

void tst_LineLayout::aLongLineShowsWhatTheWholeLineWould_data()
{
    QTest::addColumn<QString>("line");

    const QString arabic = QStringLiteral("سنة جديدة سعيدة ");
    QTest::newRow("Latin") << QString("Happy New Year ").repeated(100);
    QTest::newRow("Arabic, its end at the left") << arabic.repeated(100);
    QTest::newRow("Latin, then Arabic past the first part shaped")
        << "Happy " + arabic.repeated(100);
    QTest::newRow("Arabic, then Latin past the first part shaped")
        << QString("Happy New Year ").repeated(100) + arabic;
}

// Only the part of a long line that can show is shaped; it must show as the whole line would.
void tst_LineLayout::aLongLineShowsWhatTheWholeLineWould()
{
    QFETCH(QString, line);
    const qint64 visible = 400 * 64;
    const std::vector<PlacedGlyph> part = layOutLine(rightToLeft.get(), line, visible);
    const std::vector<PlacedGlyph> whole = layOutLine(rightToLeft.get(), line, farAway);
    std::size_t shown = 0;
    while (shown < whole.size() && whole[shown].x < visible) {
        QVERIFY(shown < part.size());
        QCOMPARE(part[shown].glyph, whole[shown].glyph);
        QCOMPARE(part[shown].x, whole[shown].x);
        QCOMPARE(part[shown].y, whole[shown].y);
        QCOMPARE(part[shown].cluster, whole[shown].cluster);
        ++shown;
    }
    QVERIFY(shown > 10);
}

void tst_LineLayout::aLineIsShapedUntilItReachesTheEdge_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("endShows"); // a right-to-left line shows its end at the left

    QTest::newRow("40,000 apostrophes") << QString(40'000, QChar('\'')) << false;
    QTest::newRow("Latin, then Arabic") << "Happy " + QString("سنة ").repeated(50'000) << false;
    QTest::newRow("Arabic with marks") << QString("سَنة ").repeated(50'000) << true;
}

// However many characters it takes, a line is drawn as far as the picture reaches.
void tst_LineLayout::aLineIsShapedUntilItReachesTheEdge()
{
    QFETCH(QString, line);
    QFETCH(bool, endShows);
    const qint64 visible = 40'000 * 64;
    const std::vector<PlacedGlyph> glyphs = layOutLine(rightToLeft.get(), line, visible);
    QVERIFY(!glyphs.empty());
    QVERIFY2(glyphs.back().x >= visible, qPrintable(QString::number(glyphs.back().x / 64)));
    const auto [first, last] = std::minmax_element(
        glyphs.begin(), glyphs.end(),
        [](const PlacedGlyph &a, const PlacedGlyph &b) { return a.cluster < b.cluster; });
    if (endShows)
        QCOMPARE(last->cluster, line.size() - 1);
    else
        QCOMPARE(first->cluster, 0);
    // What lies well past the picture is left unshaped.
    QVERIFY2(last->cluster - first->cluster < line.size() / 2,
             qPrintable(QString::number(last->cluster - first->cluster)));
}

// Characters the face draws with no advance never reach the edge; shaping them stops once a
// longer part moved the pen no further.
void tst_LineLayout::textThatNeverMovesThePenStopsShaping()
{
    const QString tags = QString::fromUcs4(U"\U000E0041").repeated(1'000'000);
    const std::vector<PlacedGlyph> glyphs = layOutLine(rightToLeft.get(), "a" + tags, farAway);
    QVERIFY(!glyphs.empty());
    QCOMPARE(glyphs.front().cluster, 0);
    QVERIFY2(glyphs.size() < 4'096, qPrintable(QString::number(glyphs.size())));
}

void tst_LineLayout::overlongRunsAreCutBeforeShaping_data()
{
    QTest::addColumn<QString>("run");
    QTest::addColumn<int>("mostGlyphs");
    QTest::newRow("zero-width joiners") << QString(80'000, QChar(0x200d)) << 5;
    QTest::newRow("zero-width spaces") << QString(80'000, QChar(0x200b)) << 5;
    QTest::newRow("joiners and non-joiners")
        << QString::fromUtf16(u"\u200d\u200c").repeated(40'000) << 5;
    QTest::newRow("30 combining accents, all drawn") << QString(30, QChar(0x0301)) << 32;
    QTest::newRow("32,000 combining accents") << QString(32'000, QChar(0x0301)) << 32;
    QTest::newRow("accents between zero-width spaces")
        << QString::fromUtf16(u"\u0301\u200b").repeated(40'000) << 63;
    QTest::newRow("accents between Hangul fillers")
        << QString::fromUtf16(u"\u0301\u3164").repeated(40'000) << 63;
}

// However long the run between two letters, both letters are shaped, each glyph naming its own
// place in the whole line, and the run keeps no more than can change the drawing: one of each
// invisible character, the first 30 marks on a letter.
void tst_LineLayout::overlongRunsAreCutBeforeShaping()
{
    QFETCH(QString, run);
    QFETCH(int, mostGlyphs);
    const QString line = "a" + run + "b";
    const std::vector<PlacedGlyph> glyphs = layOutLine(rightToLeft.get(), line, farAway);
    QVERIFY2(glyphs.size() <= std::size_t(mostGlyphs), qPrintable(QString::number(glyphs.size())));
    QCOMPARE(glyphs.front().cluster, 0);
    QCOMPARE(glyphs.back().cluster, line.size() - 1);
    if (run.size() <= 30)
        QCOMPARE(glyphs.size(), std::size_t(mostGlyphs));
}

QTEST_GUILESS_MAIN(tst_LineLayout)
#include "tst_linelayout.moc"
