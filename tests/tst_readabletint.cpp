// SPDX-License-Identifier: MIT
#include "window/readabletint.h"

#include <QTest>

// Checks the contrast calculation and the tinting built around it. The first table compares
// contrastRatio() with known WCAG ratios. The second mixes a colour a quarter of the way toward
// red and expects one of three outcomes: the full tint, a tint cut short where the contrast with
// the other colour reaches its limit, or the colour unchanged when the pair is below the limit
// from the start.
class tst_ReadableTint : public QObject
{
    Q_OBJECT

private slots:
    void contrastIsWcags_data();
    void contrastIsWcags();
    void tintKeepsTextReadable_data();
    void tintKeepsTextReadable();
};

void tst_ReadableTint::contrastIsWcags_data()
{
    QTest::addColumn<QColor>("first");
    QTest::addColumn<QColor>("second");
    QTest::addColumn<qreal>("ratio");
    // (1 + 0.05) / (0 + 0.05) = 21, the largest ratio there is. The next row swaps the colours, as
    // their order must not matter.
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("one colour") << QColor(120, 30, 200) << QColor(120, 30, 200) << 1.0;
    // The greys either side of AA on white.
    QTest::newRow("#767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
    QTest::newRow("#777777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
    // Green weighs most, blue least.
    QTest::newRow("pure green on black") << QColor(0, 255, 0) << QColor(Qt::black) << 15.3;
    QTest::newRow("pure blue on black") << QColor(0, 0, 255) << QColor(Qt::black) << 2.44;
}

void tst_ReadableTint::contrastIsWcags()
{
    QFETCH(QColor, first);
    QFETCH(QColor, second);
    QFETCH(qreal, ratio);
    // The table's ratios are rounded, so they are matched to within 0.01: pure green gives 15.304
    // against 15.3.
    QVERIFY2(qAbs(contrastRatio(first, second) - ratio) < 0.01,
             qPrintable(QString::number(contrastRatio(first, second))));
}

void tst_ReadableTint::tintKeepsTextReadable_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QColor>("other");
    QTest::addColumn<QColor>("tint"); // toward red by a quarter; invalid: as far as 4.5:1 allows
    // A quarter of the way from 255 to 200 is 241.25, and from 255 to 0 is 191.25, giving 241 and
    // 191.
    QTest::newRow("white under black text")
        << QColor(Qt::white) << QColor(Qt::black) << QColor(241, 191, 191);
    QTest::newRow("black under white text")
        << QColor(Qt::black) << QColor(Qt::white) << QColor(50, 0, 0);
    // A quarter would leave black text at 3.7:1.
    QTest::newRow("grey under black text, cut short")
        << QColor(120, 120, 120) << QColor(Qt::black) << QColor();
    // The pair is short of 4.5:1 already: nothing to make worse.
    QTest::newRow("unreadable already")
        << QColor(150, 150, 150) << QColor(Qt::white) << QColor(150, 150, 150);
}

void tst_ReadableTint::tintKeepsTextReadable()
{
    QFETCH(QColor, color);
    QFETCH(QColor, other);
    QFETCH(QColor, tint);
    const QColor made = readableTint(color, QColor(200, 0, 0), 0.25, other);
    // An invalid colour in the table means that no exact result is listed, and the checks below
    // apply instead.
    if (tint.isValid()) {
        QCOMPARE(made, tint);
        return;
    }
    const qreal contrast = contrastRatio(made, other);
    // The lower bound keeps the text readable. The upper one shows that the tint went nearly as
    // far as it could: the untinted grey starts at about 4.76.
    QVERIFY2(contrast >= readableContrast && contrast < readableContrast + 0.1,
             qPrintable(QString::number(contrast)));
    // Contrast alone would also accept a plain darker grey, so the red must have risen and the
    // green fallen.
    QVERIFY2(made.red() > color.red() && made.green() < color.green(), "tinted toward red");
}

QTEST_GUILESS_MAIN(tst_ReadableTint)
#include "tst_readabletint.moc"
