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
    void refusedLists_data();
    void refusedLists();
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
    QTest::addColumn<QByteArray>("encoding"); // as the list was read; empty: UTF-8

    const int lines = int(ListFormat::Lines);
    const int linesOrTable = int(ListFormat::LinesOrTable);
    const int csv = int(ListFormat::Csv);
    const int tsv = int(ListFormat::Tsv);
    const QStringList name{"name"};
    const QString three = QStringLiteral("Alice\r\nBob\r\n王小明\r\n");
    const Rows threeRows{{"Alice"}, {"Bob"}, {QStringLiteral("王小明")}};

    QTest::newRow("plain lines") << QByteArray("  Anna \n\n   \nBob\rCarl") << lines << name
                                 << Rows{{"Anna"}, {"Bob"}, {"Carl"}} << QByteArray();
    QTest::newRow("UTF-16 LE export")
        << utf16(three, "UTF-16LE") << lines << name << threeRows << QByteArray("UTF-16LE");
    QTest::newRow("UTF-16 BE export")
        << utf16(three, "UTF-16BE") << lines << name << threeRows << QByteArray("UTF-16BE");
    QTest::newRow("GBK export") << QTextCodec::codecForName("GBK")->fromUnicode(three) << lines
                                << name << threeRows << QByteArray("GB18030");
    QTest::newRow("UTF-8 mark at the start and where lists were joined")
        << QByteArray("\xEF\xBB\xBF"
                      "Bob\n\xEF\xBB\xBF"
                      "Bob\n")
        << lines << name << Rows{{"Bob"}, {"Bob"}} << QByteArray();
    QTest::newRow("NFD name becomes NFC") << QByteArray("Rene\xCC\x81\n") << lines << name
                                          << Rows{{QStringLiteral("Ren\u00E9")}} << QByteArray();
    QTest::newRow("zero-width-only names are blank")
        << QStringLiteral("\u200B\u200D\n\u2066\u2069 \nAnn\n").toUtf8() << lines << name
        << Rows{{"Ann"}} << QByteArray();
    QTest::newRow("a byte not UTF-8 is read as the code page it looks like")
        << QByteArray("Anna\n\xFF\xFF\n") << lines << name
        << Rows{{"Anna"}, {QStringLiteral("\u00FF\u00FF")}} << QByteArray("windows-1252");
    QTest::newRow("CSV with quoted commas, quotes and line breaks")
        << QByteArray("name,title,email\r\n"
                      "\"Smith, Ann\",Dr,ann@example.org\r\n"
                      "\"Bob\nJr\",\"Mr \"\"Big\"\"\",bob@example.org\r\n")
        << csv << QStringList{"name", "title", "email"}
        << Rows{{"Smith, Ann", "Dr", "ann@example.org"},
                {"Bob Jr", "Mr \"Big\"", "bob@example.org"}}
        << QByteArray();
    QTest::newRow("CSV rows short, blank rows skipped, empty values past the header")
        << QByteArray("name,title\n\nAnn\n,\nBob,Mr,,\n") << csv << QStringList{"name", "title"}
        << Rows{{"Ann", ""}, {"Bob", "Mr"}} << QByteArray();
    QTest::newRow("CSV quote after spaces opens a quoted field")
        << QByteArray("name,city\nAnn, \"Paris, TX\"\n") << csv << QStringList{"name", "city"}
        << Rows{{"Ann", "Paris, TX"}} << QByteArray();
    QTest::newRow("semicolon CSV, as European spreadsheets write it")
        << QByteArray("name;title\r\n\"Smith, Ann\";Dr\r\nBob;Mr\r\n") << csv
        << QStringList{"name", "title"} << Rows{{"Smith, Ann", "Dr"}, {"Bob", "Mr"}}
        << QByteArray();
    QTest::newRow("tab-separated CSV")
        << QByteArray("name\ttitle\nAnn, Lee\tDr\n") << csv << QStringList{"name", "title"}
        << Rows{{"Ann, Lee", "Dr"}} << QByteArray();
    QTest::newRow("Unicode Text export: UTF-16 and tabs, a .txt")
        << utf16(QStringLiteral("name\ttitle\r\n王小明\t先生\r\nAnn\tDr\r\n"), "UTF-16LE")
        << linesOrTable << QStringList{"name", "title"}
        << Rows{{QStringLiteral("王小明"), QStringLiteral("先生")}, {"Ann", "Dr"}}
        << QByteArray("UTF-16LE");
    QTest::newRow("a .txt of names stays a list of names")
        << QByteArray("Smith, Ann\nBob\tJr\n") << linesOrTable << name
        << Rows{{"Smith, Ann"}, {"Bob\tJr"}} << QByteArray();
    QTest::newRow("a .txt whose first line has an empty column is names")
        << QByteArray("Ann\t\nBob\n") << linesOrTable << name << Rows{{"Ann"}, {"Bob"}}
        << QByteArray();
    QTest::newRow("TSV with a quoted tab and comma")
        << QByteArray("name\ttitle\nAnn\t\"Dr,\tPhD\"\n") << tsv << QStringList{"name", "title"}
        << Rows{{"Ann", "Dr,\tPhD"}} << QByteArray();
    QTest::newRow("UTF-16 TSV export with a Chinese header")
        << utf16(QStringLiteral("姓名\t称呼\r\n王小明\t先生\r\n"), "UTF-16LE") << tsv
        << QStringList{QStringLiteral("姓名"), QStringLiteral("称呼")}
        << Rows{{QStringLiteral("王小明"), QStringLiteral("先生")}} << QByteArray("UTF-16LE");
    QTest::newRow("quotes in plain lines are the name's")
        << QByteArray("\"Ann, Bob\"\n") << lines << name << Rows{{"\"Ann, Bob\""}} << QByteArray();

    const auto encoded = [](const QString &text, const char *codec) {
        return QTextCodec::codecForName(codec)->fromUnicode(text);
    };
    const QString chinese = QStringLiteral("name,title\n陳大文,先生\n林美玲,小姐\n黃志明,先生\n");
    const Rows chineseRows{{QStringLiteral("陳大文"), QStringLiteral("先生")},
                           {QStringLiteral("林美玲"), QStringLiteral("小姐")},
                           {QStringLiteral("黃志明"), QStringLiteral("先生")}};
    QTest::newRow("Big5 export") << encoded(chinese, "Big5") << csv << QStringList{"name", "title"}
                                 << chineseRows << QByteArray("Big5");
    const QString japanese = QStringLiteral("name,title\n山田太郎,様\n佐藤花子,様\n鈴木一郎,様\n");
    QTest::newRow("Shift_JIS export")
        << encoded(japanese, "Shift_JIS") << csv << QStringList{"name", "title"}
        << Rows{{QStringLiteral("山田太郎"), QStringLiteral("様")},
                {QStringLiteral("佐藤花子"), QStringLiteral("様")},
                {QStringLiteral("鈴木一郎"), QStringLiteral("様")}}
        << QByteArray("Shift_JIS");
    const QString latin =
        QStringLiteral("name,title\nJosé García,Sr\nFrançois Müller,M\nZoë Brontë,Ms\n");
    QTest::newRow("cp1252 export")
        << encoded(latin, "windows-1252") << csv << QStringList{"name", "title"}
        << Rows{{QStringLiteral("José García"), "Sr"},
                {QStringLiteral("François Müller"), "M"},
                {QStringLiteral("Zoë Brontë"), "Ms"}}
        << QByteArray("windows-1252");
}

void tst_RecipientList::rows()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    QFETCH(QStringList, columns);
    QFETCH(Rows, rows);
    QFETCH(QByteArray, encoding);
    const std::optional<RecipientList> list = RecipientList::fromBytes(bytes, ListFormat(format));
    QVERIFY(list);
    QCOMPARE(list->columns(), columns);
    QCOMPARE(rowsOf(*list), rows);
    QCOMPARE(list->total(), qint64(rows.size()));
    QCOMPARE(list->encoding().name, encoding.isEmpty() ? QByteArray("UTF-8") : encoding);
}

void tst_RecipientList::refusedLists_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("line");
    QTest::addColumn<QString>("column");

    const int csv = int(ListFormat::Csv);
    using Kind = ListProblem::Kind;
    QByteArray thousand("name,title\n");
    for (int row = 1; row <= 1000; ++row)
        thousand += row == 3 ? QByteArray("\"Person3,Mr\n")
                             : QByteArray("Person") + QByteArray::number(row) + ",Mr\n";
    QTest::newRow("a stray quote would swallow the rest")
        << thousand << csv << int(Kind::UnclosedQuote) << qint64(4) << QString();
    QTest::newRow("quote inside a value") << QByteArray("name\nAnn \"Big\" Lee\n") << csv
                                          << int(Kind::StrayQuote) << qint64(2) << QString();
    QTest::newRow("text after a closing quote")
        << QByteArray("name,title\nAnn,Dr\n\"Bob\" Jr,Mr\n") << csv << int(Kind::StrayQuote)
        << qint64(3) << QString();
    QTest::newRow("ragged row") << QByteArray("name,title\nAnn,Dr\nBob,Mr,extra\n") << csv
                                << int(Kind::TooManyFields) << qint64(3) << QString();
    QTest::newRow("empty header name")
        << QByteArray(",name\nx,Ann\n") << csv << int(Kind::EmptyColumnName) << qint64(1) << "1";
    QTest::newRow("duplicate header name") << QByteArray("\n\nname,title,name\nAnn,Dr,Lee\n") << csv
                                           << int(Kind::DuplicateColumnName) << qint64(3) << "name";
    QTest::newRow("header name with a brace")
        << QByteArray("name,{x}\nAnn,1\n") << csv << int(Kind::UnusableColumnName) << qint64(1)
        << "{x}";
    QTest::newRow("header name of the number") << QByteArray("n,name\n1,Ann\n") << csv
                                               << int(Kind::UnusableColumnName) << qint64(1) << "n";
    QTest::newRow("header alone") << QByteArray("name,title\n") << csv << int(Kind::NoNames)
                                  << qint64(0) << QString();
    QTest::newRow("blank names") << QByteArray("\n \n\xE2\x80\x8B\n") << int(ListFormat::Lines)
                                 << int(Kind::NoNames) << qint64(0) << QString();
}

// A list that would make wrong cards or leave recipients out is refused, saying where.
void tst_RecipientList::refusedLists()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    QFETCH(int, kind);
    QFETCH(qint64, line);
    QFETCH(QString, column);
    const Result<RecipientList, ListProblem> list =
        RecipientList::fromBytes(bytes, ListFormat(format));
    QVERIFY(!list);
    QCOMPARE(int(list.failure().kind), kind);
    QCOMPARE(list.failure().line, line);
    QCOMPARE(list.failure().column, column);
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
