// SPDX-License-Identifier: MIT
#include "cli/cardfilenames.h"
#include "cli/recipientlist.h"

#include <QTest>
#include <QTextCodec>

class tst_RecipientList : public QObject
{
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void numbersOfAShard();
    void fileNames_data();
    void fileNames();
    void sharedFile_data();
    void sharedFile();
};

namespace {

using Rows = QList<QStringList>;

QByteArray utf16(const QString &text, const char *codec)
{
    // The codec writes no byte-order mark of its own for an explicit byte order.
    const QByteArray mark = QByteArray(codec) == "UTF-16LE" ? "\xFF\xFE" : "\xFE\xFF";
    return mark + QTextCodec::codecForName(codec)->fromUnicode(text);
}

Rows rowsOf(const RecipientList &list)
{
    Rows rows;
    for (std::size_t index = 0; index < list.size(); ++index)
        rows << list.at(index).fields;
    return rows;
}

} // namespace

void tst_RecipientList::rows_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<Rows>("rows");

    const int lines = int(ListFormat::Lines);
    const int csv = int(ListFormat::Csv);
    const int tsv = int(ListFormat::Tsv);
    const QStringList name{"name"};
    const QString three = QStringLiteral("Alice\r\nBob\r\n王小明\r\n");
    const Rows threeRows{{"Alice"}, {"Bob"}, {QStringLiteral("王小明")}};

    QTest::newRow("plain lines") << QByteArray("  Anna \n\n   \nBob\rCarl") << lines << name
                                 << Rows{{"Anna"}, {"Bob"}, {"Carl"}};
    QTest::newRow("UTF-16 LE export") << utf16(three, "UTF-16LE") << lines << name << threeRows;
    QTest::newRow("UTF-16 BE export") << utf16(three, "UTF-16BE") << lines << name << threeRows;
    QTest::newRow("GBK export") << QTextCodec::codecForName("GBK")->fromUnicode(three) << lines
                                << name << threeRows;
    QTest::newRow("UTF-8 mark at the start and where lists were joined")
        << QByteArray("\xEF\xBB\xBF"
                      "Bob\n\xEF\xBB\xBF"
                      "Bob\n")
        << lines << name << Rows{{"Bob"}, {"Bob"}};
    QTest::newRow("NFD name becomes NFC")
        << QByteArray("Rene\xCC\x81\n") << lines << name << Rows{{QStringLiteral("Ren\u00E9")}};
    QTest::newRow("zero-width-only names are blank")
        << QStringLiteral("\u200B\u200D\n\u2066\u2069 \nAnn\n").toUtf8() << lines << name
        << Rows{{"Ann"}};
    QTest::newRow("invalid bytes become replacement characters")
        << QByteArray("Ann\xFF\n") << lines << name << Rows{{QStringLiteral("Ann\uFFFD")}};
    QTest::newRow("CSV with quoted commas, quotes and line breaks")
        << QByteArray("name,title,email\r\n"
                      "\"Smith, Ann\",Dr,ann@example.org\r\n"
                      "\"Bob\nJr\",\"Mr \"\"Big\"\"\",bob@example.org\r\n")
        << csv << QStringList{"name", "title", "email"}
        << Rows{{"Smith, Ann", "Dr", "ann@example.org"},
                {"Bob Jr", "Mr \"Big\"", "bob@example.org"}};
    QTest::newRow("CSV rows short and long, blank rows skipped")
        << QByteArray("name,title\n\nAnn\n,\nBob,Mr,extra\n") << csv << QStringList{"name", "title"}
        << Rows{{"Ann", ""}, {"Bob", "Mr"}};
    QTest::newRow("CSV quote after spaces opens a quoted field")
        << QByteArray("name,city\nAnn, \"Paris, TX\"\n") << csv << QStringList{"name", "city"}
        << Rows{{"Ann", "Paris, TX"}};
    QTest::newRow("CSV unclosed quote runs to the end")
        << QByteArray("name\n\"Ann\nBob") << csv << name << Rows{{"Ann Bob"}};
    QTest::newRow("TSV with a quoted tab and comma")
        << QByteArray("name\ttitle\nAnn\t\"Dr,\tPhD\"\n") << tsv << QStringList{"name", "title"}
        << Rows{{"Ann", "Dr,\tPhD"}};
    QTest::newRow("UTF-16 TSV export with a Chinese header")
        << utf16(QStringLiteral("姓名\t称呼\r\n王小明\t先生\r\n"), "UTF-16LE") << tsv
        << QStringList{QStringLiteral("姓名"), QStringLiteral("称呼")}
        << Rows{{QStringLiteral("王小明"), QStringLiteral("先生")}};
    QTest::newRow("quotes in plain lines are the name's")
        << QByteArray("\"Ann, Bob\"\n") << lines << name << Rows{{"\"Ann, Bob\""}};
}

void tst_RecipientList::rows()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    QFETCH(QStringList, columns);
    QFETCH(Rows, rows);
    const std::optional<RecipientList> list = RecipientList::fromBytes(bytes, ListFormat(format));
    QVERIFY(list);
    QCOMPARE(list->columns(), columns);
    QCOMPARE(rowsOf(*list), rows);
    QCOMPARE(list->total(), qint64(rows.size()));
}

void tst_RecipientList::numbersOfAShard()
{
    std::optional<RecipientList> list =
        RecipientList::fromBytes("name\nA\nB\nC\nD\nE\n", ListFormat::Csv);
    QVERIFY(list);
    list->keepShard(1, 2);
    QCOMPARE(rowsOf(*list), (Rows{{"B"}, {"D"}}));
    QCOMPARE(list->at(0).number, qint64(2));
    QCOMPARE(list->at(1).number, qint64(4));
    QCOMPARE(list->total(), qint64(5));
    QCOMPARE(list->lineAt(list->at(1).start), qint64(5));
    // A list of a header alone, or of nothing, has no recipient.
    QVERIFY(!RecipientList::fromBytes("name,title\n", ListFormat::Csv));
    QVERIFY(!RecipientList::fromBytes("\n \n\xE2\x80\x8B\n", ListFormat::Lines));
}

void tst_RecipientList::fileNames_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("file");
    QTest::newRow("bidi override cannot fake an extension")
        << QStringLiteral("evil\u202Efdp.jpg") << QStringLiteral("evilfdp.jpg");
    QTest::newRow("isolates and marks dropped")
        << QStringLiteral("\u2067\u0645\u200F\u2069x") << QStringLiteral("\u0645x");
    QTest::newRow("joiners inside a name kept")
        << QStringLiteral("a\u200Db") << QStringLiteral("a\u200Db");
    QTest::newRow("slash and controls") << QStringLiteral("a/b\tc") << QStringLiteral("a_b_c");
    QTest::newRow("dots alone") << QStringLiteral("..") << QStringLiteral("__");
}

void tst_RecipientList::fileNames()
{
    QFETCH(QString, value);
    QFETCH(QString, file);
    QCOMPARE(safeFileName(value), file);
}

void tst_RecipientList::sharedFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("problem"); // the lines of the two rows, and their file

    const int lines = int(ListFormat::Lines);
    const int csv = int(ListFormat::Csv);
    QTest::newRow("NFC and NFD twins")
        << QByteArray("Ren\xC3\xA9\nRene\xCC\x81\n") << lines << QStringLiteral("out/{name}.jpg")
        << QStringList() << QStringLiteral("1 2 out/Ren\u00E9.jpg");
    QTest::newRow("names that Windows would take for the same")
        << QByteArray("Ann?\nAnn*\n") << lines << QStringLiteral("{name}.png") << QStringList()
        << QStringLiteral("1 2 Ann_.png");
    QTest::newRow("mark where lists were joined")
        << QByteArray("Bob\n\xEF\xBB\xBF"
                      "Bob\n")
        << lines << QStringLiteral("{name}.png") << QStringList() << QStringLiteral("1 2 Bob.png");
    QTest::newRow("two columns, numbered")
        << QByteArray("name,title\nAnn,Dr\n\"Bob\nJr\",Mr\n") << csv
        << QStringLiteral("c/{n}-{title} {name}.png")
        << QStringList{"c/1-Dr Ann.png", "c/2-Mr Bob Jr.png"} << QString();
    QTest::newRow("unknown placeholders stay")
        << QByteArray("name\nAnn\n") << csv << QStringLiteral("{nmae}{name}.png")
        << QStringList{"{nmae}Ann.png"} << QString();
    QTest::newRow("the same row twice in a CSV")
        << QByteArray("name,title\nAnn,Dr\n\n\"Ann\",Dr\n") << csv
        << QStringLiteral("{title}-{name}.png") << QStringList()
        << QStringLiteral("2 4 Dr-Ann.png");
}

void tst_RecipientList::sharedFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    QFETCH(QString, pattern);
    QFETCH(QStringList, paths);
    QFETCH(QString, problem);
    const std::optional<RecipientList> list = RecipientList::fromBytes(bytes, ListFormat(format));
    QVERIFY(list);
    const CardFileNames names(pattern, list->columns(), list->total());
    const std::optional<SharedCardPath> shared = sharedCardFile(*list, names);
    QCOMPARE(shared ? QStringLiteral("%1 %2 %3")
                          .arg(shared->firstLine)
                          .arg(shared->secondLine)
                          .arg(shared->path)
                    : QString(),
             problem);
    if (problem.isEmpty()) {
        QStringList made;
        for (std::size_t index = 0; index < list->size(); ++index)
            made << names.path(list->at(index));
        QCOMPARE(made, paths);
    }
}

QTEST_GUILESS_MAIN(tst_RecipientList)
#include "tst_recipientlist.moc"
