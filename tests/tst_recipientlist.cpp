// SPDX-License-Identifier: MIT
#include "cli/cardfilenames.h"
#include "cli/listinput.h"
#include "cli/recipientlist.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

// Feeds tables of raw bytes, file patterns and memory figures to the list and file-name code and
// compares what comes back. A _data slot fills the columns that the slot of the same name fetches,
// so column names and types must agree within a pair; enum values travel through the tables as
// int. Lists are parsed with RecipientList::fromBytes(), and the tests for shared files pass the
// parsed list and a CardFileNames built from its columns and total to sharedCardFile(). The last
// two pairs cover how large a list may be and the reading of a file against that limit.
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
    void numberedFolders_data();
    void numberedFolders();
    void numberedFolderDivisor_data();
    void numberedFolderDivisor();
    void sharedFileAcrossShards_data();
    void sharedFileAcrossShards();
    void listLimit_data();
    void listLimit();
    void listReadWithinLimit_data();
    void listReadWithinLimit();
};

namespace {

using Rows = QList<QStringList>;

// Gives text the bytes of a UTF-16 export, mark first. Any codec name other than "UTF-16LE" gets
// the big-endian mark, so only "UTF-16LE" and "UTF-16BE" fit here.
QByteArray utf16(const QString &text, const char *codec)
{
    // The codec writes no byte-order mark of its own for an explicit byte order.
    const QByteArray mark = QByteArray(codec) == "UTF-16LE" ? "\xFF\xFE" : "\xFE\xFF";
    return mark + QTextCodec::codecForName(codec)->fromUnicode(text);
}

// Collects the fields of the recipients the list still holds, in index order, so one comparison
// covers them all. After keepShard() only the kept rows come back.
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

    // Both LF and a lone CR end a line. Of the five lines here the empty one and the one of spaces
    // give no row, and the outer spaces of "  Anna " are trimmed.
    QTest::newRow("plain lines") << QByteArray("  Anna \n\n   \nBob\rCarl") << lines << name
                                 << Rows{{"Anna"}, {"Bob"}, {"Carl"}} << QByteArray();
    QTest::newRow("UTF-16 LE export")
        << utf16(three, "UTF-16LE") << lines << name << threeRows << QByteArray("UTF-16LE");
    QTest::newRow("UTF-16 BE export")
        << utf16(three, "UTF-16BE") << lines << name << threeRows << QByteArray("UTF-16BE");
    // These bytes carry no mark, and the encoding is reported as GB18030, which extends GBK,
    // rather than as GBK.
    QTest::newRow("GBK export") << QTextCodec::codecForName("GBK")->fromUnicode(three) << lines
                                << name << threeRows << QByteArray("GB18030");
    // Both marks must go, or the second "Bob" would be a different name from the first. The
    // literal is split after each mark because a hex escape runs on through following hex digits
    // and would swallow the B of "Bob".
    QTest::newRow("UTF-8 mark at the start and where lists were joined")
        << QByteArray("\xEF\xBB\xBF"
                      "Bob\n\xEF\xBB\xBF"
                      "Bob\n")
        << lines << name << Rows{{"Bob"}, {"Bob"}} << QByteArray();
    // The bytes CC 81 are a combining acute accent after a plain e; the two characters become the
    // single U+00E9.
    QTest::newRow("NFD name becomes NFC") << QByteArray("Rene\xCC\x81\n") << lines << name
                                          << Rows{{QStringLiteral("Ren\u00E9")}} << QByteArray();
    // The first line holds a zero-width space and a joiner, the second two direction isolates and
    // a space. Nothing of them would show on a card, so neither makes a row.
    QTest::newRow("zero-width-only names are blank")
        << QStringLiteral("\u200B\u200D\n\u2066\u2069 \nAnn\n").toUtf8() << lines << name
        << Rows{{"Ann"}} << QByteArray();
    // The byte FF cannot occur in UTF-8, so the whole list is read in another encoding. In
    // windows-1252 each FF is U+00FF.
    QTest::newRow("a byte not UTF-8 is read as the code page it looks like")
        << QByteArray("Anna\n\xFF\xFF\n") << lines << name
        << Rows{{"Anna"}, {QStringLiteral("\u00FF\u00FF")}} << QByteArray("windows-1252");
    // Inside quotes a comma stays in the value, a doubled quote becomes one quote, and a line
    // break becomes a space, so "Bob" and "Jr" end up on one line.
    QTest::newRow("CSV with quoted commas, quotes and line breaks")
        << QByteArray("name,title,email\r\n"
                      "\"Smith, Ann\",Dr,ann@example.org\r\n"
                      "\"Bob\nJr\",\"Mr \"\"Big\"\"\",bob@example.org\r\n")
        << csv << QStringList{"name", "title", "email"}
        << Rows{{"Smith, Ann", "Dr", "ann@example.org"},
                {"Bob Jr", "Mr \"Big\"", "bob@example.org"}}
        << QByteArray();
    // "Ann" is filled up with an empty title, and the row with nothing but a comma counts as
    // blank. The two values beyond the header after "Bob,Mr" are accepted because they are empty;
    // refusedLists_data() has the same case with text in it.
    QTest::newRow("CSV rows short, blank rows skipped, empty values past the header")
        << QByteArray("name,title\n\nAnn\n,\nBob,Mr,,\n") << csv << QStringList{"name", "title"}
        << Rows{{"Ann", ""}, {"Bob", "Mr"}} << QByteArray();
    // If the space kept the quote from opening a field, the comma in "Paris, TX" would split it
    // and the row would have three values for two columns.
    QTest::newRow("CSV quote after spaces opens a quoted field")
        << QByteArray("name,city\nAnn, \"Paris, TX\"\n") << csv << QStringList{"name", "city"}
        << Rows{{"Ann", "Paris, TX"}} << QByteArray();
    // The format passed is still Csv, so the separator has to be found from the bytes themselves.
    QTest::newRow("semicolon CSV, as European spreadsheets write it")
        << QByteArray("name;title\r\n\"Smith, Ann\";Dr\r\nBob;Mr\r\n") << csv
        << QStringList{"name", "title"} << Rows{{"Smith, Ann", "Dr"}, {"Bob", "Mr"}}
        << QByteArray();
    // With tabs as the separator, the unquoted comma in "Ann, Lee" is part of the name.
    QTest::newRow("tab-separated CSV")
        << QByteArray("name\ttitle\nAnn, Lee\tDr\n") << csv << QStringList{"name", "title"}
        << Rows{{"Ann, Lee", "Dr"}} << QByteArray();
    // LinesOrTable decides between the two readings by the contents. Here the first line holds two
    // column names with a tab between them, so it becomes a header.
    QTest::newRow("Unicode Text export: UTF-16 and tabs, a .txt")
        << utf16(QStringLiteral("name\ttitle\r\n王小明\t先生\r\nAnn\tDr\r\n"), "UTF-16LE")
        << linesOrTable << QStringList{"name", "title"}
        << Rows{{QStringLiteral("王小明"), QStringLiteral("先生")}, {"Ann", "Dr"}}
        << QByteArray("UTF-16LE");
    // The first line has a comma but no tab, and that keeps this a list of names. The tab in the
    // second line does not change the decision and stays inside the name.
    QTest::newRow("a .txt of names stays a list of names")
        << QByteArray("Smith, Ann\nBob\tJr\n") << linesOrTable << name
        << Rows{{"Smith, Ann"}, {"Bob\tJr"}} << QByteArray();
    // The trailing tab would leave a second column without a name, so the line is not taken for a
    // header. Read as a name, it loses the tab to trimming.
    QTest::newRow("a .txt whose first line has an empty column is names")
        << QByteArray("Ann\t\nBob\n") << linesOrTable << name << Rows{{"Ann"}, {"Bob"}}
        << QByteArray();
    // A quoted tab is kept as a tab, whereas a quoted line break in the CSV case above turns into
    // a space.
    QTest::newRow("TSV with a quoted tab and comma")
        << QByteArray("name\ttitle\nAnn\t\"Dr,\tPhD\"\n") << tsv << QStringList{"name", "title"}
        << Rows{{"Ann", "Dr,\tPhD"}} << QByteArray();
    QTest::newRow("UTF-16 TSV export with a Chinese header")
        << utf16(QStringLiteral("姓名\t称呼\r\n王小明\t先生\r\n"), "UTF-16LE") << tsv
        << QStringList{QStringLiteral("姓名"), QStringLiteral("称呼")}
        << Rows{{QStringLiteral("王小明"), QStringLiteral("先生")}} << QByteArray("UTF-16LE");
    QTest::newRow("quotes in plain lines are the name's")
        << QByteArray("\"Ann, Bob\"\n") << lines << name << Rows{{"\"Ann, Bob\""}} << QByteArray();

    // Adds no byte-order mark, so the list has to recognise these encodings from the text bytes
    // alone.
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
    // In windows-1252 the é of "José" is the single byte E9, here followed by a space. UTF-8 does
    // not allow that sequence, so the list cannot be read as UTF-8.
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
    // Only success matters here, so the result is held as an optional and the ListProblem is
    // dropped; refusedLists() keeps the full Result to read it.
    const std::optional<RecipientList> list = RecipientList::fromBytes(bytes, ListFormat(format));
    QVERIFY(list);
    QCOMPARE(list->columns(), columns);
    QCOMPARE(rowsOf(*list), rows);
    // The total equals the number of rows only because no shard was taken; numbersOfAShard() shows
    // the two apart.
    QCOMPARE(list->total(), qint64(rows.size()));
    QCOMPARE(list->encoding().name, encoding.isEmpty() ? QByteArray("UTF-8") : encoding);
}

// Lines count from 1 and include the header and blank lines; 0 means that no single line is at
// fault. The column is the offending header name, or empty where the problem is not about a
// header.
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
    // In a CSV a quote in the middle of a value is refused, while in plain lines quotes simply
    // belong to the name.
    QTest::newRow("quote inside a value") << QByteArray("name\nAnn \"Big\" Lee\n") << csv
                                          << int(Kind::StrayQuote) << qint64(2) << QString();
    QTest::newRow("text after a closing quote")
        << QByteArray("name,title\nAnn,Dr\n\"Bob\" Jr,Mr\n") << csv << int(Kind::StrayQuote)
        << qint64(3) << QString();
    // The surplus value holds text, which would be lost if the row were accepted; empty surplus
    // values pass in rows_data().
    QTest::newRow("ragged row") << QByteArray("name,title\nAnn,Dr\nBob,Mr,extra\n") << csv
                                << int(Kind::TooManyFields) << qint64(3) << QString();
    // A column without a name is reported by its position, counted from 1.
    QTest::newRow("empty header name")
        << QByteArray(",name\nx,Ann\n") << csv << int(Kind::EmptyColumnName) << qint64(1) << "1";
    QTest::newRow("duplicate header name") << QByteArray("\n\nname,title,name\nAnn,Dr,Lee\n") << csv
                                           << int(Kind::DuplicateColumnName) << qint64(3) << "name";
    // File patterns write a column in braces, as in {name}, so a column name may not contain them.
    QTest::newRow("header name with a brace")
        << QByteArray("name,{x}\nAnn,1\n") << csv << int(Kind::UnusableColumnName) << qint64(1)
        << "{x}";
    // In a pattern {n} already means the card's number, so a column called n could not be told
    // from it.
    QTest::newRow("header name of the number") << QByteArray("n,name\n1,Ann\n") << csv
                                               << int(Kind::UnusableColumnName) << qint64(1) << "n";
    QTest::newRow("header alone") << QByteArray("name,title\n") << csv << int(Kind::NoNames)
                                  << qint64(0) << QString();
    // The third line is U+200B, a zero-width space, in UTF-8; it counts as blank like the line of
    // one space.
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

// Shards count from 0 and rows are dealt out in turn: of A to E, shard 1 of 2 keeps the second and
// fourth, B and D. A kept recipient still has the number and line it has in the whole list.
void tst_RecipientList::numbersOfAShard()
{
    std::optional<RecipientList> list =
        RecipientList::fromBytes("name\nA\nB\nC\nD\nE\n", ListFormat::Csv);
    QVERIFY(list);
    list->keepShard(1, 2);
    QCOMPARE(rowsOf(*list), (Rows{{"B"}, {"D"}}));
    QCOMPARE(list->at(0).number, qint64(2));
    QCOMPARE(list->at(1).number, qint64(4));
    // The total stays that of the whole list. CardFileNames pads {n} to the total's width, so with
    // a smaller total per shard the same card could get a different name.
    QCOMPARE(list->total(), qint64(5));
    QCOMPARE(list->lineAt(list->at(1).start), qint64(5));
}

void tst_RecipientList::fileNames_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("file");
    // U+202E reverses the text shown after it, so this name would appear as "evilgpj.pdf". With
    // the character dropped, the name is shown as it is stored.
    QTest::newRow("bidi override cannot fake an extension")
        << QStringLiteral("evil\u202Efdp.jpg") << QStringLiteral("evilfdp.jpg");
    QTest::newRow("isolates and marks dropped")
        << QStringLiteral("\u2067\u0645\u200F\u2069x") << QStringLiteral("\u0645x");
    // A joiner changes how its neighbours are drawn, so inside a name it is kept, unlike the
    // direction marks above.
    QTest::newRow("joiners inside a name kept")
        << QStringLiteral("a\u200Db") << QStringLiteral("a\u200Db");
    QTest::newRow("slash and controls") << QStringLiteral("a/b\tc") << QStringLiteral("a_b_c");
    // Two dots alone would mean the parent folder, so each becomes an underscore; a dot in a
    // longer name such as "evilfdp.jpg" stays.
    QTest::newRow("dots alone") << QStringLiteral("..") << QStringLiteral("__");
}

void tst_RecipientList::fileNames()
{
    QFETCH(QString, value);
    QFETCH(QString, file);
    QCOMPARE(safeFileName(value), file);
}

// A row fills either paths or problem. With a problem expected, sharedFile() never looks at the
// paths.
void tst_RecipientList::sharedFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("problem"); // the lines of the two rows, and their file

    const int lines = int(ListFormat::Lines);
    const int csv = int(ListFormat::Csv);
    // The first name has the composed é (C3 A9), the second an e with a combining accent. Both
    // become U+00E9 and so lead to one file.
    QTest::newRow("NFC and NFD twins")
        << QByteArray("Ren\xC3\xA9\nRene\xCC\x81\n") << lines << QStringLiteral("out/{name}.jpg")
        << QStringList() << QStringLiteral("1 2 out/Ren\u00E9.jpg");
    // The names differ, but ? and * are both replaced by an underscore. The clash shows only when
    // the finished paths are compared.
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
    // {nmae} matches no column and is left in the path as written, while {name} beside it is still
    // replaced.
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
    // Joining both lines and the path into one string lets a single comparison cover them, with an
    // empty string for no shared file.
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

// The tests run under a QCoreApplication and need no display. The macro only defines main(), so
// slots may still be defined below it.
QTEST_GUILESS_MAIN(tst_RecipientList)
void tst_RecipientList::numberedFolders_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("outputFolder");
    QTest::addColumn<QString>("subfolder");

    // The divided number is rounded down and padded to the width of the total divided the same
    // way: 10,000,000 / 1000 is 10000, so five digits, while {n} gets eight.
    const QString tenMillion = QStringLiteral("out/{n/1000}/{n}.jpg");
    QTest::newRow("first of ten million")
        << tenMillion << qint64(10'000'000) << qint64(1) << "out/00000/00000001.jpg"
        << "out"
        << "00000";
    // 999,999 / 1000 is 999, so this card still goes to 00999; number 1,000,000 would open 01000.
    QTest::newRow("last of a thousand")
        << tenMillion << qint64(10'000'000) << qint64(999'999) << "out/00999/00999999.jpg"
        << "out"
        << "00999";
    QTest::newRow("last of ten million")
        << tenMillion << qint64(10'000'000) << qint64(10'000'000) << "out/10000/10000000.jpg"
        << "out"
        << "10000";
    // For a total of 1000 the widths are two (1000 / 100 = 10), three (1000 / 10 = 100) and four
    // digits, so 999 gives 09, 099 and 0999. No fixed folder comes first, so the output folder is
    // ".".
    QTest::newRow("two levels, no folder above")
        << "{n/100}/{n/10}/c{n}.png" << qint64(1000) << qint64(999) << "09/099/c0999.png"
        << "."
        << "09/099";
    // 14 / 7 is 2. The whole folder name with the text around the number belongs to the subfolder,
    // and the output folder ends before it.
    QTest::newRow("text around the number") << "cards/a/batch-{n/7}-x/{name}.jpg" << qint64(20)
                                            << qint64(14) << "cards/a/batch-2-x/Ann.jpg"
                                            << "cards/a"
                                            << "batch-2-x";
    // Folder x is the same for every card, but it lies below a numbered folder and so counts as
    // part of the subfolder.
    QTest::newRow("a plain folder below")
        << "out/{n/5}/x/{n}.jpg" << qint64(9) << qint64(5) << "out/1/x/5.jpg"
        << "out"
        << "1/x";
    QTest::newRow("root") << "/{n/1000}/x{n}.jpg" << qint64(5) << qint64(5) << "/0/x5.jpg"
                          << "/"
                          << "0";
    // A divided number in the file name makes no folder, so the subfolder is empty. 5 / 2 rounds
    // down to 2, in one digit because 10 / 2 is 5.
    QTest::newRow("in the file name alone")
        << "out/{n}-{n/2}.jpg" << qint64(10) << qint64(5) << "out/05-2.jpg"
        << "out" << QString();
    QTest::newRow("none") << "out/x/{n}.jpg" << qint64(10) << qint64(5) << "out/x/05.jpg"
                          << "out/x" << QString();
}

// {n/1000} is the card's number divided by 1,000, always as wide, and names folders below the
// output folder.
void tst_RecipientList::numberedFolders()
{
    QFETCH(QString, pattern);
    QFETCH(qint64, total);
    QFETCH(qint64, number);
    QFETCH(QString, path);
    QFETCH(QString, outputFolder);
    QFETCH(QString, subfolder);
    const CardFileNames names(pattern, {QStringLiteral("name")}, total);
    // The names depend on the total handed in, not on a list, so one recipient made by hand can
    // stand for any card of ten million.
    const Recipient recipient{{QStringLiteral("Ann")}, number, 0};
    QCOMPARE(names.path(recipient), path);
    QCOMPARE(names.outputFolder(), outputFolder);
    QCOMPARE(names.subfolder(recipient), subfolder);
}

// The 0 can mean "no divisor" without ambiguity because "n/0" is itself refused.
void tst_RecipientList::numberedFolderDivisor_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint64>("divisor"); // 0: not a numbered folder's

    QTest::newRow("thousand") << "n/1000" << qint64(1000);
    QTest::newRow("one") << "n/1" << qint64(1);
    QTest::newRow("leading zeros") << "n/007" << qint64(7);
    QTest::newRow("zero") << "n/0" << qint64(0);
    QTest::newRow("nothing after the slash") << "n/" << qint64(0);
    QTest::newRow("letters") << "n/abc" << qint64(0);
    QTest::newRow("negative") << "n/-5" << qint64(0);
    // QString's own number parsing accepts a leading plus sign or space, so conversion alone would
    // not refuse this key or the next one.
    QTest::newRow("sign") << "n/+5" << qint64(0);
    QTest::newRow("space") << "n/ 5" << qint64(0);
    QTest::newRow("exponent") << "n/1e3" << qint64(0);
    // These are Arabic-Indic digits. Unicode classes them as digits, but only 0 to 9 count here.
    QTest::newRow("other digits") << QStringLiteral("n/١٢") << qint64(0);
    QTest::newRow("a path") << "n/../5" << qint64(0);
    // These 19 digits would still fit in a qint64, so the key is refused for its length, before
    // overflow comes into it.
    QTest::newRow("too long") << "n/1234567890123456789" << qint64(0);
    QTest::newRow("the number") << "n" << qint64(0);
    QTest::newRow("a column") << "name" << qint64(0);
}

// Only digits, a number from 1, follow the slash.
void tst_RecipientList::numberedFolderDivisor()
{
    QFETCH(QString, key);
    QFETCH(qint64, divisor);
    // The leading :: is needed: inside this class the plain name means the test slot, which hides
    // the free function.
    QCOMPARE(::numberedFolderDivisor(key).value_or(0), divisor);
}

void tst_RecipientList::sharedFileAcrossShards_data()
{
    QTest::addColumn<QByteArray>("bytes"); // plain lines, cards at {name}.png
    QTest::addColumn<int>("shard");
    QTest::addColumn<int>("shards");
    QTest::addColumn<bool>("ignoringCase");
    QTest::addColumn<QString>("problem"); // first and second line, the path; empty: none

    QByteArray many;
    for (int row = 0; row < 1000; ++row)
        many += "Recipient " + QByteArray::number(row) + '\n';
    QTest::newRow("twins in one shard")
        << QByteArray("Ann\nBob\nAnn\n") << 0 << 2 << false << QStringLiteral("1 3 Ann.png");
    QTest::newRow("twin in the next shard")
        << QByteArray("Ann\nAnn\nBob\n") << 0 << 2 << false << QStringLiteral("1 2 Ann.png");
    QTest::newRow("twin in the shard before")
        << QByteArray("Ann\nAnn\nBob\n") << 1 << 2 << false << QStringLiteral("1 2 Ann.png");
    QTest::newRow("case twin in another shard")
        << QByteArray("Bob\nAnn\nANN\n") << 2 << 3 << true << QStringLiteral("2 3 Ann.png");
    QTest::newRow("case twin where case counts")
        << QByteArray("Bob\nAnn\nANN\n") << 2 << 3 << false << QString();
    QTest::newRow("twins wholly in another shard")
        << QByteArray("Ann\nBob\nAnn\n") << 1 << 2 << false << QString();
    QTest::newRow("twin at the far end of a long list")
        << many + "Recipient 3\n"
        << 1 << 3 << false << QStringLiteral("4 1001 Recipient 3.png");
    QTest::newRow("long list without twins") << many << 1 << 3 << false << QString();
}

// A shard stops for a file one of its cards shares with a card of any shard, on any number of
// threads.
void tst_RecipientList::sharedFileAcrossShards()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, shard);
    QFETCH(int, shards);
    QFETCH(bool, ignoringCase);
    QFETCH(QString, problem);
    // The list stays whole, without keepShard(), and the shard is passed to sharedCardFile();
    // twins in other shards can be found only while their rows are there.
    const std::optional<RecipientList> list = RecipientList::fromBytes(bytes, ListFormat::Lines);
    QVERIFY(list);
    const CardFileNames names(QStringLiteral("{name}.png"), list->columns(), list->total());
    // One thread and four must report the same pair, whichever thread comes upon a match first.
    for (const int threads : {1, 4}) {
        const std::optional<SharedCardPath> shared =
            sharedCardFile(*list, names, ignoringCase ? NameMatch::IgnoringCase : NameMatch::Exact,
                           {shard, shards}, threads);
        QCOMPARE(shared ? QStringLiteral("%1 %2 %3")
                              .arg(shared->firstLine)
                              .arg(shared->secondLine)
                              .arg(shared->path)
                        : QString(),
                 problem);
    }
}

// Being a qint64, it keeps products such as 3 * 1024 * mebibyte from overflowing an int.
constexpr qint64 mebibyte = qint64(1) << 20;

void tst_RecipientList::listLimit_data()
{
    QTest::addColumn<qint64>("resident");     // -1: unknown
    QTest::addColumn<qint64>("addressSpace"); // -1: no limit
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("by");

    // This is 2,146,435,072 bytes, one MiB short of 2^31, so offsets into such a list fit a signed
    // 32-bit integer.
    const qint64 format = 2047 * mebibyte;
    const int byFormat = int(ListLimit::By::Format);
    const int byMemory = int(ListLimit::By::Memory);
    const int byAddressSpace = int(ListLimit::By::AddressSpace);
    // A big machine takes lists far past 256 MiB; what a list's offsets reach is the end.
    QTest::newRow("nothing known") << qint64(-1) << qint64(-1) << format << byFormat;
    // A list may take a third of the room. A third of 24 GiB is 8 GiB, more than the format
    // reaches, so the format sets the limit.
    QTest::newRow("24 GiB free") << 24 * 1024 * mebibyte << qint64(-1) << format << byFormat;
    QTest::newRow("3 GiB free") << 3 * 1024 * mebibyte << qint64(-1) << 1024 * mebibyte << byMemory;
    QTest::newRow("900 MiB free") << 900 * mebibyte << qint64(-1) << 300 * mebibyte << byMemory;
    // The smaller room decides and is the one named: a third of 192 MiB is 64 MiB.
    QTest::newRow("address space under memory")
        << 24 * 1024 * mebibyte << 192 * mebibyte << 64 * mebibyte << byAddressSpace;
    QTest::newRow("memory under address space")
        << 192 * mebibyte << 900 * mebibyte << 64 * mebibyte << byMemory;
    // Zero is a known amount and gives a limit of 0, unlike -1, which leaves the room unknown.
    QTest::newRow("nothing left") << qint64(0) << qint64(-1) << qint64(0) << byMemory;
}

// The largest list follows what memory is left, not a fixed size.
void tst_RecipientList::listLimit()
{
    QFETCH(qint64, resident);
    QFETCH(qint64, addressSpace);
    QFETCH(qint64, bytes);
    QFETCH(int, by);
    // Members start out unset, and a table value of -1 leaves them so; the -1 itself never reaches
    // listLimitFor().
    MemoryRoom room;
    if (resident >= 0)
        room.resident = resident;
    if (addressSpace >= 0)
        room.addressSpace = addressSpace;
    const ListLimit limit = listLimitFor(room);
    QCOMPARE(limit.bytes, bytes);
    QCOMPARE(int(limit.by), by);
}

void tst_RecipientList::listReadWithinLimit_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("by");
    QTest::addColumn<QString>("error"); // empty: read whole

    const int byMemory = int(ListLimit::By::Memory);
    QTest::newRow("room for it") << 4 * mebibyte << byMemory << QString();
    // A limit equal to the file's 3 MiB still admits it.
    QTest::newRow("exactly its size") << 3 * mebibyte << byMemory << QString();
    // One byte less refuses the file, and the limit in the message is rounded down to whole MiB,
    // hence 2 and not 3.
    QTest::newRow("a byte short") << 3 * mebibyte - 1 << byMemory
                                  << QStringLiteral("too large for a list: the memory left to "
                                                    "this process holds one of 2 MiB at most");
    QTest::newRow("address space short")
        << 2 * mebibyte << int(ListLimit::By::AddressSpace)
        << QStringLiteral("too large for a list: the address-space limit (ulimit -v) holds one "
                          "of 2 MiB at most");
}

// A list is read whole up to the limit it is given and refused past it, saying what limits it.
void tst_RecipientList::listReadWithinLimit()
{
    QFETCH(qint64, limit);
    QFETCH(int, by);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("names.txt"));
    QByteArray names;
    // A line is 23 bytes long, so the loop ends a little past 3 MiB; truncate() then cuts the last
    // line to reach the exact size the limits rely on.
    for (int row = 0; names.size() < 3 * mebibyte; ++row)
        names += "Recipient " + QByteArray::number(row).rightJustified(12, '0') + '\n';
    names.truncate(int(3 * mebibyte));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(names) == names.size());
    // Closing writes out what QFile still buffers; otherwise the read below could find a shorter
    // file.
    file.close();
    const Result<QByteArray, QString> read = readListBytes(path, {limit, ListLimit::By(by)});
    if (error.isEmpty()) {
        // The message may be evaluated even when the check passes, so failure() is asked for only
        // if the read failed.
        QVERIFY2(read, qPrintable(read ? QString() : read.failure()));
        QCOMPARE(*read, names);
    } else {
        QVERIFY(!read);
        QCOMPARE(read.failure(), QStringLiteral("newyear-card: ") + QDir::toNativeSeparators(path) +
                                     QStringLiteral(": ") + error);
    }
}

#include "tst_recipientlist.moc"
