// SPDX-License-Identifier: MIT
#include "rendering/text/cardlines.h"
#include "tests/enumnames.h"

#include <QBuffer>
#include <QTest>
#include <QTextCodec>

#include <algorithm>
#include <cstdint>

// Checks how card text is read from a device into lines: where it is split, which encoding it is
// read in, how many lines are kept and when a long line ends the reading. Most tests go through
// readKeeping(), which reads bytes from memory; splitAndDecode() calls it without a limit and
// turns the kept lines into text to compare. Limited readings are then held against the unlimited
// one. The test of long lines calls readCardLines() itself, because it expects failures that
// readKeeping() treats as fatal.
class tst_CardLines : public QObject
{
    Q_OBJECT

private slots:
    void aLineRunningOnTooLongStopsTheReading_data();
    void aLineRunningOnTooLongStopsTheReading();
    void splitting_data();
    void splitting();
    void decoding_data();
    void decoding();
    void encodings_data();
    void encodings();
    void keptLinesAgreeWithTheWholeSplit_data();
    void keptLinesAgreeWithTheWholeSplit();
};

namespace {

// Only for content that must be readable: a failure ends the whole test program, not just the row.
// Without `named`, the encoding is left to the reader to find.
CardLines readKeeping(const QByteArray &content, std::size_t kept,
                      const std::optional<QByteArray> &named = std::nullopt)
{
    QBuffer buffer;
    buffer.setData(content);
    buffer.open(QIODevice::ReadOnly);
    const std::optional<CardLines> lines = readCardLines(buffer, kept, named);
    if (!lines)
        qFatal("reading from memory cannot fail");
    return *lines;
}

// Besides decoding, checks that an unlimited reading reports no further lines, counts what it kept
// and gives the final line as `last`. Even empty content must give one line, as lines.last() needs
// one.
QStringList splitAndDecode(const QByteArray &content, TextEncoding *encoding = nullptr,
                           const std::optional<QByteArray> &named = std::nullopt)
{
    const std::optional<CardLines> all = readKeeping(content, SIZE_MAX, named);
    QStringList lines;
    for (const QByteArray &line : all->first)
        lines << decodeCardLine(line);
    if (all->more || all->count != all->first.size() || lines.last() != decodeCardLine(all->last))
        qFatal("keeping every line must give every line, the last one as the last");
    if (encoding)
        *encoding = all->encoding;
    return lines;
}

// `codec` must be one this Qt has, since codecForName() gives null for a name it does not know.
QByteArray encoded(const QString &text, const char *codec)
{
    return QTextCodec::codecForName(codec)->fromUnicode(text);
}

// `text` in UTF-16 after a byte-order mark.
QByteArray utf16(const QString &text, QSysInfo::Endian order)
{
    QByteArray bytes;
    // Units are written one by one, without a codec, so a lone surrogate reaches the reader as it
    // stands.
    for (const QChar unit : QString(QChar(0xFEFF)) + text) {
        // For the mark, 0xFEFF, high is 0xFE and low 0xFF: big-endian order gives FE FF,
        // little-endian FF FE.
        const char high = char(unit.unicode() >> 8);
        const char low = char(unit.unicode() & 0xFF);
        bytes += order == QSysInfo::BigEndian ? high : low;
        bytes += order == QSysInfo::BigEndian ? low : high;
    }
    return bytes;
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
    // CR LF ends A, the lone CR ends an empty line, LF ends B, and the last CR LF ends C and
    // leaves an empty line.
    QTest::newRow("mixed breaks") << QByteArray("A\r\n\rB\nC\r\n")
                                  << QStringList{"A", "", "B", "C", ""};
    QTest::newRow("empty lines kept") << QByteArray("\n\n") << QStringList{"", "", ""};
    QTest::newRow("nothing trimmed") << QByteArray(" X \t\n\tY ") << QStringList{" X \t", "\tY "};
    QTest::newRow("Chinese") << QByteArray("新年快乐\n万事如意")
                             << QStringList{"新年快乐", "万事如意"};
    // Content is read in chunks of 64 KiB; a CR LF across two of them is still one break.
    const QByteArray toChunkEnd(65535, 'a');
    // The 65535 letters and the CR fill the first 65536 bytes, so the LF opens the next chunk and
    // must not count as a second break.
    QTest::newRow("CR LF across chunks")
        << toChunkEnd + "\r\nB" << QStringList{QString(toChunkEnd), "B"};
    // The next chunk opens with B, which must not be swallowed as the LF of a pair would be.
    QTest::newRow("CR ending a chunk")
        << toChunkEnd + "\rB" << QStringList{QString(toChunkEnd), "B"};
    QTest::newRow("CR ending the last chunk")
        << toChunkEnd + "\r" << QStringList{QString(toChunkEnd), ""};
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
    QTest::newRow("byte-order mark stays")
        << QByteArray("\xEF\xBB\xBFX\nY") << QString(QChar(0xFEFF)) + "X";
    // The literal is in two parts because a hex escape takes every hex digit after it, and B is
    // one.
    QTest::newRow("malformed byte becomes U+FFFD") << QByteArray("A\xFF"
                                                                 "B")
                                                   << QStringLiteral("A\uFFFDB");
    // The length is given on both sides, as a NUL would otherwise end the string after A.
    QTest::newRow("NUL kept") << QByteArray("A\0B", 3) << QString::fromUtf16(u"A\0B", 3);
    QTest::newRow("character outside the BMP")
        << QByteArray("\xF0\x9F\x8E\x89") << QString::fromUcs4(U"\U0001F389", 1);
}

void tst_CardLines::decoding()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, firstLine);
    QCOMPARE(splitAndDecode(content).first(), firstLine);
}

void tst_CardLines::encodings_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("named"); // --encoding; empty: none
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TextEncoding>("encoding");
    using Source = TextEncoding::Source;
    const QString greeting = QStringLiteral("新年快乐\r\n万事如意\r\n");
    // The mark stays as the first line's first character, and the final CR LF leaves an empty last
    // line.
    const QStringList greetingLines{QStringLiteral("\uFEFF新年快乐"), "万事如意", ""};
    const TextEncoding utf8;
    // The last field is true in the rows whose bytes do not all decode, such as a lone surrogate
    // or half a unit at the end.
    const TextEncoding gb18030{Source::Detected, "GB18030", false};
    const TextEncoding utf16le{Source::ByteOrderMark, "UTF-16LE", false};
    const TextEncoding utf16be{Source::ByteOrderMark, "UTF-16BE", false};
    const QByteArray none;
    QTest::newRow("UTF-8 with its mark, CR LF")
        << encoded(QChar(0xFEFF) + greeting, "UTF-8") << none << greetingLines << utf8;
    QTest::newRow("UTF-16LE with its mark, CR LF")
        << utf16(greeting, QSysInfo::LittleEndian) << none << greetingLines << utf16le;
    QTest::newRow("UTF-16BE with its mark, CR LF")
        << utf16(greeting, QSysInfo::BigEndian) << none << greetingLines << utf16be;
    // Read in chunks of 64 KiB: after the mark, unit 32767 ends the first chunk.
    const QString toChunkEnd(32766, 'a');
    // The mark and 32766 letters take 65534 bytes, so the CR fills the last two of the first chunk
    // and the LF opens the second.
    QTest::newRow("UTF-16 CR LF across chunks")
        << utf16(toChunkEnd + "\r\nB", QSysInfo::LittleEndian) << none
        << QStringList{QChar(0xFEFF) + toChunkEnd, "B"} << utf16le;
    // Here the high surrogate ends the first chunk and the low one opens the second; decoded
    // apart, they would not make one character.
    QTest::newRow("UTF-16 surrogate pair across chunks")
        << utf16(toChunkEnd + QString::fromUcs4(U"\U0001F389\nB", 3), QSysInfo::BigEndian) << none
        << QStringList{QChar(0xFEFF) + toChunkEnd + QString::fromUcs4(U"\U0001F389", 1), "B"}
        << utf16be;
    QTest::newRow("UTF-16 lone surrogate")
        << utf16(QStringLiteral("A") + QChar(0xD800) + "B\n" + QChar(0xDC00),
                 QSysInfo::LittleEndian)
        << none << QStringList{QStringLiteral("\uFEFFA\uFFFDB"), QStringLiteral("\uFFFD")}
        << TextEncoding{Source::ByteOrderMark, "UTF-16LE", true};
    QTest::newRow("UTF-16 odd last byte")
        << utf16(QStringLiteral("AB"), QSysInfo::LittleEndian) + "C" << none
        << QStringList{QStringLiteral("\uFEFFAB\uFFFD")}
        << TextEncoding{Source::ByteOrderMark, "UTF-16LE", true};
    QTest::newRow("GB18030") << encoded("新年快乐\n万事如意", "GB18030") << none
                             << QStringList{"新年快乐", "万事如意"} << gb18030;
    QTest::newRow("GB18030 four-byte character and ASCII line")
        << encoded("Dear\n新年€ \U0001F389", "GB18030") << none
        << QStringList{"Dear", QStringLiteral("新年€ \U0001F389")} << gb18030;
    QTest::newRow("GB18030, two characters alone")
        << QByteArray("\xD0\xC2\xC4\xEA") << none << QStringList{"新年"} << gb18030;
    // Its second byte is a brace, which must not survive as one.
    QTest::newRow("GB18030 character ending in 0x7B")
        << encoded("亄name}\n新年快乐，万事如意", "GB18030") << none
        << QStringList{"亄name}", "新年快乐，万事如意"} << gb18030;
    const QString big5 = QStringLiteral("親愛的{name}：\n新年快樂！\n{name}，萬事如意\n朋友敬上");
    QTest::newRow("Big5, detected") << encoded(big5, "Big5") << none << big5.split('\n')
                                    << TextEncoding{Source::Detected, "Big5", false};
    QTest::newRow("Big5, named") << encoded(QStringLiteral("陳大文"), "Big5") << QByteArray("Big5")
                                 << QStringList{"陳大文"}
                                 << TextEncoding{Source::Named, "Big5", false};
    const QString japanese = QStringLiteral(
        "{name}様\n新年あけましておめでとうございます。\n今年もよろしくお願いします。");
    QTest::newRow("Shift_JIS, detected")
        << encoded(japanese, "Shift_JIS") << none << japanese.split('\n')
        << TextEncoding{Source::Detected, "Shift_JIS", false};
    const QString german = QStringLiteral("Liebe {name},\nfrohes neues Jahr und schöne Grüße!\n"
                                          "Herzliche Grüße");
    QTest::newRow("cp1252, detected")
        << encoded(german, "windows-1252") << none << german.split('\n')
        << TextEncoding{Source::Detected, "windows-1252", false};
    QTest::newRow("cp1252, named")
        << encoded(QStringLiteral("José"), "windows-1252") << QByteArray("windows-1252")
        << QStringList{"José"} << TextEncoding{Source::Named, "windows-1252", false};
    // Without a mark in the bytes, no U+FEFF may appear in the first line, unlike in the rows
    // above that start with one.
    QTest::newRow("UTF-16 named, no mark")
        << QByteArray("A\0\n\0B\0", 6) << QByteArray("UTF-16LE") << QStringList{"A", "B"}
        << TextEncoding{Source::Named, "UTF-16LE", false};
    // A named encoding is kept even when the bytes do not fit it: FF becomes U+FFFD and the last
    // field turns true.
    QTest::newRow("named UTF-8, bytes not valid in it")
        << QByteArray("A\xFF") << QByteArray("UTF-8") << QStringList{"A\uFFFD"}
        << TextEncoding{Source::Named, "UTF-8", true};
    // The six bytes are two characters of three bytes in UTF-8, or three of two bytes in GB18030;
    // UTF-8 must win.
    QTest::newRow("UTF-8 that is also valid GB18030 stays UTF-8")
        << QByteArray("\xE6\x96\xB0\xE5\xB9\xB4") << none << QStringList{"新年"} << utf8;
    QTest::newRow("UTF-16 mark alone")
        << QByteArray("\xFF\xFE") << none << QStringList{QString(QChar(0xFEFF))} << utf16le;
}

// Content is read in the encoding named, else as its mark or its bytes say, and held as UTF-8.
void tst_CardLines::encodings()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, named);
    QFETCH(QStringList, lines);
    QFETCH(TextEncoding, encoding);
    // Qt built without ICU, as for Windows here, takes GB18030's four-byte characters beyond the
    // Basic Multilingual Plane for private-use ones; the program reads them through Qt.
    const auto beyondThePlane = [](const QString &line) {
        // QString holds a character beyond the plane as two surrogates, so finding one is enough.
        return std::any_of(line.cbegin(), line.cend(), [](QChar c) { return c.isSurrogate(); });
    };
    // Skips only GB18030 rows with such a character, and only after trying the conversion on this
    // Qt, so the other GB18030 rows still run everywhere.
    if (encoding.name == "GB18030" && std::any_of(lines.cbegin(), lines.cend(), beyondThePlane) &&
        QTextCodec::codecForName("GB18030")->toUnicode("\x94\x39\xBD\x35") !=
            QStringLiteral("\U0001F389"))
        QSKIP("this Qt decodes GB18030's characters beyond the Basic Multilingual Plane wrongly");
    TextEncoding read;
    QCOMPARE(splitAndDecode(content, &read,
                            named.isEmpty() ? std::nullopt : std::optional<QByteArray>(named)),
             lines);
    QCOMPARE(read, encoding);
}

void tst_CardLines::keptLinesAgreeWithTheWholeSplit_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one line") << QByteArray("X");
    QTest::newRow("line feeds, final break") << QByteArray("a\nbb\n\nccc\n");
    QTest::newRow("CR LF and lone CR") << QByteArray("a\r\nbb\rc\r\n\rd");
    QTest::newRow("CR LF split by the end") << QByteArray("a\r\nb\r");
    QTest::newRow("LF first, CR later") << QByteArray("aa\nb\rc\n");
}

// Composition keeps only the lines that can show; they must be the whole split's own.
void tst_CardLines::keptLinesAgreeWithTheWholeSplit()
{
    QFETCH(QByteArray, text);
    const std::vector<QByteArray> all = readKeeping(text, SIZE_MAX).first;
    // Runs from keeping nothing to keeping one more than there are lines, so both ends of the
    // limit are met.
    for (std::size_t kept = 0; kept <= all.size() + 1; ++kept) {
        const CardLines lines = readKeeping(text, kept);
        QCOMPARE(lines.first.size(), std::min(kept, all.size()));
        for (std::size_t i = 0; i < lines.first.size(); ++i)
            QCOMPARE(lines.first[i], all[i]);
        // One line past those kept is not "more", as it is returned in `last`. Of five lines,
        // keeping three leaves two over, so more is true (5 > 4); keeping four leaves just the
        // last, so it is false (5 > 5).
        QCOMPARE(lines.more, all.size() > kept + 1);
        // The count and the last line are compared only when no more lines are reported; otherwise
        // nothing is asked of them.
        if (!lines.more) {
            QCOMPARE(lines.count, all.size());
            QCOMPARE(lines.last, all.back());
        }
    }
}

void tst_CardLines::aLineRunningOnTooLongStopsTheReading_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("read");

    const QByteArray longest(int(longestReadLine), 'x');
    QTest::newRow("one line of the longest read") << longest << true;
    QTest::newRow("one line a byte longer") << longest + "x" << false;
    // One line is kept below, yet the second still counts: it is the one that could be returned as
    // `last`, so its length fails the reading.
    QTest::newRow("a greeting, then a line a byte longer") << "A\n" + longest + "x" << false;
    QTest::newRow("a line of the longest read, then another") << longest + "\nB" << true;
    // With one line kept, B is already the line past it and C shows that there are more, so the
    // long fourth line must not fail the reading.
    QTest::newRow("a line a byte longer past the lines kept")
        << "A\nB\nC\n" + longest + "x" << true;
}

// A line that runs on past the longest read ends the reading with that reason, unless it lies
// past the lines that can show.
void tst_CardLines::aLineRunningOnTooLongStopsTheReading()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, read);
    QBuffer buffer(&content);
    buffer.open(QIODevice::ReadOnly);
    // Keeping one line is what places the table's long lines within or past those that can show;
    // another number here would change the rows' expected results.
    const InputResult<CardLines> lines = readCardLines(buffer, 1);
    QCOMPARE(bool(lines), read);
    if (!read)
        QCOMPARE(lines.failure(), CardProblem::LineTooLong);
}

QTEST_GUILESS_MAIN(tst_CardLines)
#include "tst_cardlines.moc"
