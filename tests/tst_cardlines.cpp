#include "cardlines.h"

#include <QTest>

#include <cstdint>

class tst_CardLines : public QObject
{
    Q_OBJECT

private slots:
    void splitting_data();
    void splitting();
    void decoding_data();
    void decoding();
};

namespace {

QStringList splitAndDecode(const QByteArray &content)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(content.constData());
    const CardLineSample all = sampleCardLines(bytes, std::size_t(content.size()), SIZE_MAX);
    QStringList lines;
    for (const LineSpan &line : all.first)
        lines << decodeCardLine(bytes, line);
    if (all.more || all.count != all.first.size() || lines.last() != decodeCardLine(bytes, all.last))
        qFatal("keeping every line must give every line, the last one as the last");
    return lines;
}

} // namespace

void tst_CardLines::splitting_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty file") << QByteArray() << QStringList{""};
    QTest::newRow("one line") << QByteArray("X") << QStringList{"X"};
    QTest::newRow("three lines") << QByteArray("X\nY\nZ") << QStringList{"X", "Y", "Z"};
    QTest::newRow("final break adds an empty line")
        << QByteArray("X\nY\nZ\n") << QStringList{"X", "Y", "Z", ""};
    QTest::newRow("CR LF") << QByteArray("X\r\nY\r\nZ") << QStringList{"X", "Y", "Z"};
    QTest::newRow("lone CR") << QByteArray("X\rY\rZ") << QStringList{"X", "Y", "Z"};
    QTest::newRow("CR at the end") << QByteArray("X\r") << QStringList{"X", ""};
    QTest::newRow("LF CR is two breaks") << QByteArray("X\n\rY") << QStringList{"X", "", "Y"};
    QTest::newRow("mixed breaks") << QByteArray("A\r\n\rB\nC\r\n")
                                  << QStringList{"A", "", "B", "C", ""};
    QTest::newRow("empty lines kept") << QByteArray("\n\n") << QStringList{"", "", ""};
    QTest::newRow("nothing trimmed") << QByteArray(" X \t\n\tY ") << QStringList{" X \t", "\tY "};
    QTest::newRow("Chinese") << QByteArray("新年快乐\n万事如意")
                             << QStringList{"新年快乐", "万事如意"};
}

void tst_CardLines::splitting()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, lines);
    QCOMPARE(splitAndDecode(content), lines);
}

void tst_CardLines::decoding_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("byte-order mark stays") << QByteArray("\xEF\xBB\xBFX\nY")
                                           << QString(QChar(0xFEFF)) + "X";
    QTest::newRow("malformed byte becomes U+FFFD")
        << QByteArray("A\xFF" "B") << QStringLiteral("A\uFFFDB");
    QTest::newRow("NUL kept") << QByteArray("A\0B", 3) << QString::fromUtf16(u"A\0B", 3);
    QTest::newRow("character outside the BMP") << QByteArray("\xF0\x9F\x8E\x89")
                                               << QString::fromUcs4(U"\U0001F389", 1);
}

void tst_CardLines::decoding()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, firstLine);
    QCOMPARE(splitAndDecode(content).first(), firstLine);
}

QTEST_GUILESS_MAIN(tst_CardLines)
#include "tst_cardlines.moc"
