// SPDX-License-Identifier: MIT
#include "cli/cardfilenames.h"
#include "cli/commandline.h"
#include "cli/failuretext.h"
#include "cli/progressline.h"
#include "cli/recipientlist.h"
#include "rendering/output/cardwriter.h"
#include "tests/enumnames.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cerrno>
#include <csignal>

// Checks the texts and values by which the command line is read and its results are told: parsed
// options, file names for cards, progress and summary lines, and failure messages. Qt Test pairs
// the slots by name: `x_data()` fills a table, then `x()` runs once per row and fetches the row's
// columns by their names. Helpers in the unnamed namespace build arguments and the options
// expected from them, so that a row states just what differs. Rows share no state, and expected
// texts are compared whole, so rewording a message means changing its row here.
class tst_CommandLineParsing : public QObject
{
    Q_OBJECT

private slots:
    void parseCommandLine_data();
    void parseCommandLine();
    void parseWindowArguments_data();
    void parseWindowArguments();
    void safeFileName_data();
    void safeFileName();
    void portableFileName_data();
    void portableFileName();
    void safeFileNameStopsAtItsLength_data();
    void safeFileNameStopsAtItsLength();
    void cardFileNames_data();
    void cardFileNames();
    void longNamesAreCutToFit_data();
    void longNamesAreCutToFit();
    void progressLine_data();
    void progressLine();
    void summaryLine_data();
    void summaryLine();
    void failureLines_data();
    void failureLines();
};

namespace {

// The options as one line, so that a failed comparison shows every field.
QString describe(const RenderOptions &options)
{
    // An unset list format gets words of its own, so it cannot compare equal to a set one, and the
    // optional is dereferenced only when it holds a value.
    const QString format = options.listFormat ? QString::number(int(*options.listFormat))
                                              : QStringLiteral("by extension");
    // parseCommandLine() compares options through this text alone, so a field of RenderOptions
    // that is left out here can be parsed wrongly without failing a row. The `arg` call with seven
    // strings fills %1 to %7 in one pass; the single calls after it then take the lowest number
    // left, so their order has to follow the text.
    return QStringLiteral("content=%1 background=%2 font=%3 color=%4 output=%5 recipients=%6 "
                          "format=%7 same card=%8 jobs=%9")
               .arg(options.content, options.background, options.font, options.color,
                    options.output, options.recipients, format)
               .arg(options.sameCard)
               .arg(options.jobs) +
           QStringLiteral(" shard=%1/%2 manifest=%3 skip existing=%4 strict=%5 dpi=%6")
               .arg(options.shardIndex)
               .arg(options.shardCount)
               .arg(options.manifest)
               .arg(options.skipExisting)
               .arg(options.strict)
               .arg(options.dotsPerInch) +
           QStringLiteral(" format=%1 encoding=%2")
               .arg(options.format, options.encoding ? QString::fromLatin1(*options.encoding)
                                                     : QStringLiteral("as the files say"));
}

// The options expected from renderArguments() with the same output. Rows without `--color` expect
// red, which makes red the parser's default. Fields not set here keep the values RenderOptions
// gives them, so these rows also check that the parser leaves them alone.
RenderOptions renderOptions(const QString &output, const QString &color = QStringLiteral("red"))
{
    RenderOptions options;
    options.content = QStringLiteral("a.card");
    options.background = QStringLiteral("bg.png");
    options.font = QStringLiteral("font.ttf");
    options.color = color;
    options.output = output;
    return options;
}

// A complete render command for one card, without the program's name, which parseCommandLine()
// puts in front. It has to stay in step with renderOptions(). The test creates none of the files
// named, so the parser's answer must not depend on their being there.
QStringList renderArguments(const QString &output)
{
    return {QStringLiteral("render"),       QStringLiteral("--content"), QStringLiteral("a.card"),
            QStringLiteral("--background"), QStringLiteral("bg.png"),    QStringLiteral("--font"),
            QStringLiteral("font.ttf"),     QStringLiteral("--output"),  output};
}

// The same command with a list of recipients, to which listOptions() gives the options expected.
QStringList listArguments(const QString &output)
{
    return renderArguments(output) << QStringLiteral("--recipients") << QStringLiteral("names.txt");
}

// Differs from renderOptions() in the recipients alone, as listArguments() differs from
// renderArguments().
RenderOptions listOptions(const QString &output)
{
    RenderOptions options = renderOptions(output);
    options.recipients = QStringLiteral("names.txt");
    return options;
}

// The recipients of a list, numbered from 1, each with one value per column.
std::vector<Recipient> recipientsOf(const QList<QStringList> &rows)
{
    std::vector<Recipient> recipients;
    // The size is read before the new element goes in, so the first row gets 0 + 1 = 1 and the
    // second 1 + 1 = 2.
    for (const QStringList &fields : rows)
        recipients.push_back({fields, qint64(recipients.size()) + 1, 0});
    return recipients;
}

// Runs the rows through one CardFileNames, as for one list. The number of rows goes in at
// construction because it decides how wide {n} is: two rows give 1 and 2, ten rows give 01 to 10.
QStringList pathsOf(const QString &pattern, const QStringList &columns,
                    const QList<QStringList> &rows)
{
    const CardFileNames names(pattern, columns, rows.size());
    QStringList paths;
    for (const Recipient &recipient : recipientsOf(rows))
        paths << names.path(recipient);
    return paths;
}

// `count` copies of `text`.
QString times(int count, const QString &text)
{
    return text.repeated(count);
}

} // namespace

// Makes RenderOptions known to Qt's meta-type system, by which addColumn and QFETCH tell the type
// of a column. The macro has to stand outside namespaces and ahead of the first use as a column.
Q_DECLARE_METATYPE(RenderOptions)

void tst_CommandLineParsing::parseCommandLine_data()
{
    // A row streams one value per column, in this order and of exactly these types; Qt Test checks
    // that at run time, not the compiler. That is why rows with extra options wrap them in
    // QStringList(...): without it, `<<` would hand the extra words to the row as further columns.
    QTest::addColumn<QStringList>("arguments"); // after the program's name
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<QString>("misuse");
    QTest::addColumn<RenderOptions>("options"); // compared for Render only

    using Action = CommandLine::Action;
    const RenderOptions unused;
    QTest::newRow("nothing") << QStringList() << Action::Window << QString() << unused;
    // Qt's options, and whatever follows them, are read once Qt has taken its own.
    QTest::newRow("Qt's option") << QStringList{"-platform", "offscreen", "--bogus"}
                                 << Action::Window << QString() << unused;
    // Without the word render in front, an unknown option is no misuse: the action is Window and
    // the misuse stays empty. The same `--bogus` after render is refused further down.
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << Action::Window << QString() << unused;
    QTest::newRow("a render option")
        << QStringList{"--content", "x"} << Action::Window << QString() << unused;
    // `-h` is short for `--help`, but `-v` does not stand for `--version`; it leads to the window
    // like other words that are not the parser's.
    QTest::newRow("-v is Qt's") << QStringList{"-v"} << Action::Window << QString() << unused;
    QTest::newRow("help") << QStringList{"--help"} << Action::Help << QString() << unused;
    QTest::newRow("-h") << QStringList{"-h"} << Action::Help << QString() << unused;
    QTest::newRow("version") << QStringList{"--version"} << Action::Version << QString() << unused;
    // Help outranks the check for required options: `render --help` names no content, background
    // or output, and is still no misuse.
    QTest::newRow("help after render")
        << QStringList{"render", "--help"} << Action::Help << QString() << unused;

    QTest::newRow("one card") << renderArguments("card.png") << Action::Render << QString()
                              << renderOptions("card.png");
    QTest::newRow("colour") << QStringList(renderArguments("card.png") << "--color"
                                                                       << "blue")
                            << Action::Render << QString() << renderOptions("card.png", "blue");
    // Joined with an equals sign, the options give the same result as when name and value are two
    // arguments.
    QTest::newRow("option=value") << QStringList{"render", "--content=a.card",
                                                 "--background=bg.png", "--font=font.ttf",
                                                 "--output=card.png"}
                                  << Action::Render << QString() << renderOptions("card.png");
    // The parser hands the pattern on with its placeholders unfilled. It checks where they stand,
    // as the misuse rows show, and CardFileNames fills them in.
    QTest::newRow("list") << listArguments("out/{n}-{name}.jpg") << Action::Render << QString()
                          << listOptions("out/{n}-{name}.jpg");
    // Windows parts folders with a backslash as with a slash; elsewhere a backslash is a
    // character of a file's name (which the card's name then replaces).
#ifdef Q_OS_WIN
    const char *const backslashFolder = "out/{n}-{name}.jpg";
#else
    const char *const backslashFolder = "out\\{n}-{name}.jpg";
#endif
    QTest::newRow("list into a folder named with a backslash")
        << listArguments("out\\{n}-{name}.jpg") << Action::Render << QString()
        << listOptions(backslashFolder);
    // The expected options from here on start from listOptions() or renderOptions() and change
    // just the fields their extra arguments set. A row therefore also fails when an option
    // disturbs a field that is not its own.
    RenderOptions csv = listOptions("{n}.png");
    csv.listFormat = ListFormat::Csv;
    csv.sameCard = true;
    QTest::newRow("list format, same card")
        << QStringList(listArguments("{n}.png") << "--list-format"
                                                << "csv"
                                                << "--same-card")
        << Action::Render << QString() << csv;
    // The text `2/5` splits into index 2 and count 5. The index counts from 0, so the five shards
    // are 0/5 to 4/5.
    RenderOptions sharded = listOptions("{n}.png");
    sharded.jobs = 4;
    sharded.shardIndex = 2;
    sharded.shardCount = 5;
    QTest::newRow("jobs and shard") << QStringList(listArguments("{n}.png") << "--jobs"
                                                                            << "4"
                                                                            << "--shard"
                                                                            << "2/5")
                                    << Action::Render << QString() << sharded;
    RenderOptions resumed = listOptions("{n}.png");
    resumed.skipExisting = true;
    resumed.strict = true;
    QTest::newRow("skip existing, strict")
        << QStringList(listArguments("{n}.png") << "--skip-existing"
                                                << "--strict")
        << Action::Render << QString() << resumed;
    // The option holds the encoding's own spelling, not the one typed: `big5` comes back as
    // `Big5`.
    RenderOptions named = listOptions("{n}.png");
    named.encoding = QByteArray("Big5");
    QTest::newRow("encoding, by another of its names")
        << QStringList(listArguments("{n}.png") << "--encoding"
                                                << "big5")
        << Action::Render << QString() << named;
    // A lone dash as output has no extension to tell the format by, so `--format` has to name it;
    // the row "standard output without a format" shows the refusal.
    RenderOptions toStdout = renderOptions("-");
    toStdout.format = QStringLiteral("png");
    QTest::newRow("card to standard output") << QStringList(renderArguments("-") << "--format"
                                                                                 << "png")
                                             << Action::Render << QString() << toStdout;
    // The dash is kept as it stands in the recipients, and it does not clash with an output
    // pattern that names files.
    RenderOptions fromStdin = renderOptions("{n}.png");
    fromStdin.recipients = QStringLiteral("-");
    QTest::newRow("list from standard input")
        << QStringList(renderArguments("{n}.png") << "--recipients"
                                                  << "-")
        << Action::Render << QString() << fromStdin;
    // Unlike `--jobs` or `--skip-existing`, `--strict` is accepted without a list.
    RenderOptions strictOne = renderOptions("card.png");
    strictOne.strict = true;
    QTest::newRow("one card, strict") << QStringList(renderArguments("card.png") << "--strict")
                                      << Action::Render << QString() << strictOne;
    RenderOptions printed = renderOptions("card.pdf");
    printed.dotsPerInch = 600;
    QTest::newRow("PDF at 600 dpi") << QStringList(renderArguments("card.pdf") << "--dpi"
                                                                               << "600")
                                    << Action::Render << QString() << printed;
    // The edges that are still accepted: 1024 jobs, and 0/1, the smallest shard count, with which
    // the one shard is the whole list. The rows for 1025 jobs and for shard 0/0 stand just past
    // them.
    RenderOptions widest = listOptions("{n}.png");
    widest.jobs = 1024;
    widest.shardIndex = 0;
    widest.shardCount = 1;
    QTest::newRow("most jobs, one shard") << QStringList(listArguments("{n}.png") << "--jobs"
                                                                                  << "1024"
                                                                                  << "--shard"
                                                                                  << "0/1")
                                          << Action::Render << QString() << widest;

    // Adds a row that expects a refusal. `why` is the bare sentence; the program's name before it
    // and the hint about help after it are added in parseCommandLine(), so they are not repeated
    // per row.
    const auto misuse = [&](const char *name, const QStringList &arguments, const char *why) {
        QTest::newRow(name) << arguments << Action::Misuse << QString::fromUtf8(why) << unused;
    };
    // The option is quoted with its dashes here, while an unknown option is quoted without them,
    // as 'bogus' below. The missing value is reported ahead of the other options that are missing
    // too.
    misuse("missing value", {"render", "--content"}, "Missing value after '--content'.");
    // Font and output are missing as well, but a refusal names one option at a time.
    misuse("missing option", {"render", "--content", "a.card"}, "render needs --background.");
    misuse("unknown option", {"render", "--bogus"}, "Unknown option 'bogus'.");
    misuse("second command", QStringList(renderArguments("card.png") << "again"),
           "Unexpected argument 'again'.");
    // One sentence serves the whole group, so the rows below expect the same text whichever option
    // was given. Their values are valid in themselves, so that the missing list is the one thing
    // wrong.
    const char *const listOnly = "--jobs, --shard, --list-format, --same-card, --manifest and "
                                 "--skip-existing go with --recipients.";
    misuse("jobs without a list",
           QStringList(renderArguments("card.png") << "--jobs"
                                                   << "2"),
           listOnly);
    misuse("shard without a list",
           QStringList(renderArguments("card.png") << "--shard"
                                                   << "0/2"),
           listOnly);
    misuse("list format without a list",
           QStringList(renderArguments("card.png") << "--list-format"
                                                   << "csv"),
           listOnly);
    misuse("skip-existing without a list",
           QStringList(renderArguments("card.png") << "--skip-existing"), listOnly);
    // The names and their order appear again in the "colour" row of failureLines_data(), so a new
    // colour changes both texts.
    const char *const colours = "--color takes one of red, white, black, blue, yellow, green.";
    misuse("unknown colour",
           QStringList(renderArguments("card.png") << "--color"
                                                   << "pink"),
           colours);
    // Colour names are matched by case: `red` is taken and `RED` is not.
    misuse("colour in capitals",
           QStringList(renderArguments("card.png") << "--color"
                                                   << "RED"),
           colours);
    // Qt takes no options from a command: --name would have named the application.
    misuse("Qt's option after render",
           QStringList(renderArguments("card.png") << "--name"
                                                   << "Alice"),
           "Unknown option 'name'.");
    misuse("unknown list format",
           QStringList(listArguments("{n}.png") << "--list-format"
                                                << "xls"),
           "--list-format takes lines, csv or tsv.");
    // An empty value is told apart from the option's absence: the same arguments without
    // `--recipients` render one card.
    misuse("empty list name",
           QStringList(renderArguments("card.png") << "--recipients"
                                                   << ""),
           "--recipients needs a file.");
    misuse("unknown encoding",
           QStringList(listArguments("{n}.png") << "--encoding"
                                                << "klingon"),
           "--encoding takes the name of an encoding, as Big5, Shift_JIS, EUC-KR, GB18030 or "
           "windows-1252.");
    misuse("standard output without a format", renderArguments("-"),
           "--output - needs --format, as in --format png.");
    // The counterpart of the row above: a file's extension already names its format, so a second
    // statement of it is refused even where the two agree.
    misuse("format with a file",
           QStringList(renderArguments("card.png") << "--format"
                                                   << "png"),
           "--format goes with --output -.");
    // The format is given here, so the refusal can come only from sending a list to a single
    // stream.
    misuse("a list to standard output",
           QStringList(listArguments("-") << "--format"
                                          << "png"),
           "--output - writes one card; a list needs a pattern, as in 'cards/{n}-{name}.jpg'.");
    // A placeholder is refused if it makes up a whole folder name, as here, or a part of one, as
    // in the next row.
    misuse("name in the folder", listArguments("{name}/card.png"),
           "{name} and {n} may stand only in the file name of --output.");
    misuse("number in the folder", listArguments("cards-{n}/card.png"),
           "{name} and {n} may stand only in the file name of --output.");
    // A folder may hold the form {n/K}, unlike plain {n}, so these three rows are refused for K
    // and not for where it stands: 0 is below 1, letters are no number, and a sign is no digit.
    // The message repeats the placeholder as it was typed.
    misuse("numbered folder of zero", listArguments("{n/0}/{n}.png"),
           "{n/0} in --output takes a number from 1 after the slash, in digits alone.");
    misuse("numbered folder of letters", listArguments("out/{n/abc}/{n}.png"),
           "{n/abc} in --output takes a number from 1 after the slash, in digits alone.");
    misuse("numbered folder of a signed number", listArguments("out/{n/-10}/{n}.png"),
           "{n/-10} in --output takes a number from 1 after the slash, in digits alone.");
    // Covers both sides of the range, 0 and 1025, and a word; the three get the same sentence.
    const char *const jobsRange = "--jobs takes a number from 1 to 1024.";
    misuse("no jobs",
           QStringList(listArguments("{n}.png") << "--jobs"
                                                << "0"),
           jobsRange);
    misuse("too many jobs",
           QStringList(listArguments("{n}.png") << "--jobs"
                                                << "1025"),
           jobsRange);
    misuse("jobs not a number",
           QStringList(listArguments("{n}.png") << "--jobs"
                                                << "two"),
           jobsRange);
    const char *const shardForm = "--shard takes K/N with 0 <= K < N, as in 0/4.";
    // With two shards the indexes are 0 and 1, so 2/2 is one too many.
    misuse("shard past its count",
           QStringList(listArguments("{n}.png") << "--shard"
                                                << "2/2"),
           shardForm);
    // No index is below a count of 0, so 0/0 fails by the same rule, K < N.
    misuse("shard of nothing",
           QStringList(listArguments("{n}.png") << "--shard"
                                                << "0/0"),
           shardForm);
    // The value starts with a dash but is still read as the value of `--shard`: the refusal
    // concerns its form, and does not call it an unknown option.
    misuse("negative shard",
           QStringList(listArguments("{n}.png") << "--shard"
                                                << "-1/4"),
           shardForm);
    misuse("shard without a count",
           QStringList(listArguments("{n}.png") << "--shard"
                                                << "1"),
           shardForm);
    // 300 is within the range for `--dpi`, so the extension is what this row is refused for.
    misuse("dpi for a JPEG",
           QStringList(renderArguments("card.jpg") << "--dpi"
                                                   << "300"),
           "--dpi goes with an --output ending in .pdf.");
    const char *const dpiRange = "--dpi takes a number from 1 to 65535.";
    misuse("no dpi",
           QStringList(renderArguments("card.pdf") << "--dpi"
                                                   << "0"),
           dpiRange);
    // 65536 is one past the largest value. The extension in capitals matters as well: the
    // complaint is about the range, so `.PDF` has passed as a PDF.
    misuse("dpi past a JPEG header's",
           QStringList(renderArguments("card.PDF") << "--dpi"
                                                   << "65536"),
           dpiRange);
    // A fraction is refused, not rounded to 299 or 300.
    misuse("dpi not a whole number",
           QStringList(renderArguments("card.pdf") << "--dpi"
                                                   << "299.5"),
           dpiRange);
}

// Runs one row through the parser. The hint expected after a misuse names the render command if
// that is the first argument, and otherwise the program alone. An empty argument list needs no
// special case, since value(0) then gives an empty string where an index would be out of range.
void tst_CommandLineParsing::parseCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(QString, misuse);
    QFETCH(RenderOptions, options);
    // The slot has the same name as the function under test, so the `::` is needed: without it the
    // name would find the slot, which takes no arguments. The other slots here call their
    // functions in the same way.
    const CommandLine line =
        ::parseCommandLine(QStringList{QStringLiteral("newyear-card")} + arguments);
    QCOMPARE(line.action, action);
    // Rows that expect no refusal hold an empty string here, so this also checks that an accepted
    // command leaves no message behind.
    QCOMPARE(line.misuse, misuse);
    // A misuse says what was wrong and where help is, in two lines, not the whole usage.
    if (action == CommandLine::Action::Misuse)
        QCOMPARE(misuseText(line),
                 QStringLiteral("newyear-card: %1\nTry 'newyear-card %2--help' "
                                "for more.\n")
                     .arg(misuse,
                          arguments.value(0) == "render" ? QStringLiteral("render ") : QString()));
    if (action == CommandLine::Action::Render)
        QCOMPARE(describe(line.render), describe(options));
}

// The table is filled before a row's temporary folder exists, so rows write `@` for its path and
// `@url` for its file URL. The test puts the real folder into both the arguments and the expected
// files.
void tst_CommandLineParsing::parseWindowArguments_data()
{
    QTest::addColumn<QStringList>("arguments"); // what Qt left, after the program's name; @ is a
                                                // folder holding a.card and b c.png
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<QStringList>("files");

    using Action = CommandLine::Action;
    const QStringList none;
    QTest::newRow("nothing left") << QStringList() << Action::Window << none;
    QTest::newRow("help") << QStringList{"--help"} << Action::Help << none;
    // Help wins wherever it stands, and the file named before it is then not reported.
    QTest::newRow("-h after a file") << QStringList{"@/a.card", "-h"} << Action::Help << none;
    QTest::newRow("version") << QStringList{"--version"} << Action::Version << none;
    // A file URL is turned into a plain path with its escapes decoded: `b%20c.png` becomes `b
    // c.png`.
    QTest::newRow("files") << QStringList{"@/a.card", "@url/b%20c.png"} << Action::Window
                           << QStringList{"@/a.card", "@/b c.png"};
    // A file URL is kept even if nothing is there, whereas a plain word is kept only if it names a
    // file, as the row for `hello` shows.
    QTest::newRow("file URL of a missing file")
        << QStringList{"file:///nowhere/x.png"} << Action::Window << QStringList{"/nowhere/x.png"};
    // Anything else is Qt's: it took what it knows and ignores the rest.
    QTest::newRow("unknown options") << QStringList{"--bogus", "-foo"} << Action::Window << none;
    QTest::newRow("a word naming no file") << QStringList{"hello"} << Action::Window << none;
    // An option unknown here takes no value with it. `--content` is dropped by itself, and the
    // argument after it is judged alone and kept because that file exists.
    QTest::newRow("render option beside a file")
        << QStringList{"--content", "@/a.card"} << Action::Window << QStringList{"@/a.card"};
    // By this point render is a word like others: it names no file, so it is dropped without a
    // misuse.
    QTest::newRow("render behind Qt's options") << QStringList{"render"} << Action::Window << none;
    // The folder exists, but existing is not enough; what is named has to be a file.
    QTest::newRow("a folder") << QStringList{"@"} << Action::Window << none;
    QTest::newRow("not a local URL")
        << QStringList{"https://example.org/x.png"} << Action::Window << none;
}

void tst_CommandLineParsing::parseWindowArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(QStringList, files);
    // A new folder for the row, deleted with its contents when the function returns, also after a
    // failed check.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Opening for writing creates the files, and they stay empty. They are thus accepted for being
    // there, not for what they contain.
    for (const char *name : {"a.card", "b c.png"}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // "@url": the folder's file URL, "file:///C:/..." on Windows.
    arguments.replaceInStrings("@url", QUrl::fromLocalFile(dir.path()).toString());
    // The plain `@` has to be replaced after `@url`. The other way round, `@url/b%20c.png` would
    // become the folder's path followed by `url/b%20c.png`, and no URL would be left.
    const CommandLine line = ::parseWindowArguments(QStringList{QStringLiteral("newyear-card")} +
                                                    arguments.replaceInStrings("@", dir.path()));
    QCOMPARE(line.action, action);
    // The table has no misuse column because window arguments are not refused in these rows; what
    // is not understood is dropped.
    QCOMPARE(line.misuse, QString());
    QCOMPARE(line.files, files.replaceInStrings("@", dir.path()));
}

void tst_CommandLineParsing::safeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << QStringLiteral("王小明") << QStringLiteral("王小明");
    // The three slashes become underscores one for one. The dots stay, since the name as a whole
    // is neither `.` nor `..`.
    QTest::newRow("slash") << QStringLiteral("../../etc/x") << QStringLiteral(".._.._etc_x");
    // A backslash passes here; portableFileName() is the function that replaces it.
    QTest::newRow("backslash kept") << QStringLiteral("a\\b") << QStringLiteral("a\\b");
    // The length of 8 counts the NUL. Without it fromUtf16 would stop there and the row would test
    // just `nul`.
    QTest::newRow("NUL") << QString::fromUtf16(u"nul\0here", 8) << QStringLiteral("nul_here");
    QTest::newRow("tab and newline") << QStringLiteral("a\tb\nc") << QStringLiteral("a_b_c");
    QTest::newRow("DEL") << QStringLiteral("a\x7f") << QStringLiteral("a_");
    QTest::newRow("C1 control") << QString::fromUtf16(u"a\u0085b") << QStringLiteral("a_b");
    // As whole names, one and two dots mean the folder itself and its parent, so their dots are
    // replaced. Three dots or a name that merely starts with one are ordinary and stay.
    QTest::newRow("dot") << QStringLiteral(".") << QStringLiteral("_");
    QTest::newRow("two dots") << QStringLiteral("..") << QStringLiteral("__");
    QTest::newRow("three dots kept") << QStringLiteral("...") << QStringLiteral("...");
    QTest::newRow("dots inside kept") << QStringLiteral("a..b") << QStringLiteral("a..b");
    QTest::newRow("hidden file kept") << QStringLiteral(".anna") << QStringLiteral(".anna");
}

void tst_CommandLineParsing::safeFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(::safeFileName(name), safe);
}

// These rules are stricter than safeFileName()'s and take the whole file name, extension included,
// because Windows judges the end of the name and the part before the first dot. No row depends on
// the system, so the same names are expected everywhere.
void tst_CommandLineParsing::portableFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("portable");
    QTest::newRow("plain") << QStringLiteral("王小明.jpg") << QStringLiteral("王小明.jpg");
    // Eight forbidden characters stand between nine letters, and they become eight underscores;
    // none is dropped or merged with another.
    QTest::newRow("characters Windows forbids")
        << QStringLiteral("a<b>c:d\"e\\f|g?h*i.jpg") << QStringLiteral("a_b_c_d_e_f_g_h_i.jpg");
    QTest::newRow("control characters")
        << QString::fromUtf16(u"a\u0001b\u001Fc") << QStringLiteral("a_b_c");
    // Windows strips dots and spaces from the end of a name, so `Ann.` and `Ann` would be one file
    // there.
    QTest::newRow("a dot at the end") << QStringLiteral("Ann.") << QStringLiteral("Ann_");
    // After `Ann` come a space, a dot, a space and a dot, which makes four underscores.
    QTest::newRow("dots and spaces at the end")
        << QStringLiteral("Ann . .") << QStringLiteral("Ann____");
    QTest::newRow("dots alone") << QStringLiteral("..") << QStringLiteral("__");
    QTest::newRow("dots and spaces inside kept")
        << QStringLiteral(" a. b..jpg") << QStringLiteral(" a. b..jpg");
    // Windows reserves its device names in upper and lower case and with an extension as well. The
    // underscore therefore goes directly after the device's name and before the first dot:
    // `Nul.tar.gz` becomes `Nul_.tar.gz`, as `Nul.tar_.gz` would still name the device.
    QTest::newRow("device") << QStringLiteral("CON") << QStringLiteral("CON_");
    QTest::newRow("device with an extension")
        << QStringLiteral("con.jpg") << QStringLiteral("con_.jpg");
    QTest::newRow("device with two extensions")
        << QStringLiteral("Nul.tar.gz") << QStringLiteral("Nul_.tar.gz");
    // Spaces before the dot do not hide the device. They are kept, and the underscore goes in
    // front of them.
    QTest::newRow("device, spaces before the dot")
        << QStringLiteral("aux  .png") << QStringLiteral("aux_  .png");
    // One underscore is enough: once the final dot is replaced, `prn_` is no device any more.
    // Looking for devices first would give `prn__`.
    QTest::newRow("device ending in a dot") << QStringLiteral("prn.") << QStringLiteral("prn_");
    QTest::newRow("numbered device") << QStringLiteral("COM1.png") << QStringLiteral("COM1_.png");
    QTest::newRow("numbered device, lower case")
        << QStringLiteral("lpt9") << QStringLiteral("lpt9_");
    // A superscript two counts as the digit of a device's name, and it stays in the result as it
    // was written.
    QTest::newRow("numbered device, superscript")
        << QStringLiteral("Com\u00B2.jpg") << QStringLiteral("Com\u00B2_.jpg");
    // The whole part before the first dot has to be a device's name. A longer word, a second
    // digit, a letter in the digit's place, or text in front lets the name through, and an
    // extension is not looked at.
    QTest::newRow("longer than a device")
        << QStringLiteral("CONSOLE.jpg") << QStringLiteral("CONSOLE.jpg");
    QTest::newRow("two digits") << QStringLiteral("COM10.jpg") << QStringLiteral("COM10.jpg");
    QTest::newRow("not a digit") << QStringLiteral("LPTX.jpg") << QStringLiteral("LPTX.jpg");
    QTest::newRow("device after other text")
        << QStringLiteral("x-nul.jpg") << QStringLiteral("x-nul.jpg");
    QTest::newRow("device as the extension")
        << QStringLiteral("card.con") << QStringLiteral("card.con");
}

void tst_CommandLineParsing::portableFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, portable);
    QCOMPARE(::portableFileName(name), portable);
}

// The limit counts UTF-16 units of the result, not characters and not bytes.
void tst_CommandLineParsing::safeFileNameStopsAtItsLength_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("longest");
    QTest::addColumn<QString>("safe");
    QTest::newRow("cut") << QStringLiteral("abcdef") << 3 << QStringLiteral("abc");
    // The two direction controls are removed, not replaced by underscores, and they use up none of
    // the limit: a, b and c fill the three places.
    QTest::newRow("dropped controls take no room")
        << QString::fromUtf16(u"\u202Eab\u202Ccd") << 3 << QStringLiteral("abc");
    // The emoji takes two units, so a limit of 2 has room for `a` and half a pair. The cut falls
    // before the pair, and the `b` behind it does not move up into the free place.
    QTest::newRow("a pair is not split")
        << QString::fromUtf16(u"a\U0001F600b") << 2 << QStringLiteral("a");
    QTest::newRow("a pair that fits")
        << QString::fromUtf16(u"a\U0001F600b") << 3 << QString::fromUtf16(u"a\U0001F600");
    QTest::newRow("25 MB to a file name's room")
        << QString(25'000'000, QLatin1Char('a')) << 248 << QString(248, QLatin1Char('a'));
}

void tst_CommandLineParsing::safeFileNameStopsAtItsLength()
{
    QFETCH(QString, name);
    QFETCH(int, longest);
    QFETCH(QString, safe);
    QCOMPARE(::safeFileName(name, longest), safe);
}

void tst_CommandLineParsing::cardFileNames_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QStringList>("paths");

    const QStringList name{"name"};
    QTest::newRow("name and number")
        << QStringLiteral("cards/{n}-{name}.jpg") << name << QList<QStringList>{{"Anna"}, {"Bob"}}
        << QStringList{"cards/1-Anna.jpg", "cards/2-Bob.jpg"};
    QList<QStringList> ten;
    QStringList tenPaths;
    // Ten rows make the numbers two digits wide, so 1 is expected as `01.png` and 10 as `10.png`.
    // The names differ from row to row but do not appear in the pattern.
    for (int index = 1; index <= 10; ++index) {
        ten << QStringList{QStringLiteral("n%1").arg(index)};
        tenPaths << QStringLiteral("%1.png").arg(index, 2, 10, QLatin1Char('0'));
    }
    QTest::newRow("numbers padded to the list's length")
        << QStringLiteral("{n}.png") << name << ten << tenPaths;
    // A value is made safe before it goes into the pattern. Filled in first, `..` would give
    // `...png`, which no longer looks like a parent folder and would keep its dots; the expected
    // `__.png` holds only in this order. A slash in a value likewise opens no folder.
    QTest::newRow("values made safe")
        << QStringLiteral("out/{name}.png") << name
        << QList<QStringList>{{"a/b"}, {".."}, {"."}, {QStringLiteral("nul") + QChar(0) + "x"}}
        << QStringList{"out/a_b.png", "out/__.png", "out/_.png", "out/nul_x.png"};
    // The finished file name then goes through the Windows rules, on other systems too. `CON`
    // becomes `CON.png` and from that `CON_.png`, and the backslash that safeFileName() keeps is
    // replaced here.
    QTest::newRow("names Windows takes")
        << QStringLiteral("out/{name}.png") << name
        << QList<QStringList>{{"a\\b"}, {"Q: why?"}, {"CON"}, {"com3"}}
        << QStringList{"out/a_b.png", "out/Q_ why_.png", "out/CON_.png", "out/com3_.png"};
    // The pattern's own characters are held to the same rules as the values: `Anna.` ends in a
    // dot, which becomes an underscore.
    QTest::newRow("a pattern ending in a dot")
        << QStringLiteral("out/{name}.") << name << QList<QStringList>{{"Anna"}}
        << QStringList{"out/Anna_"};
    // The file stays inside `out`, where an unchanged `..` would have named the folder above it.
    QTest::newRow("a file name of dots alone")
        << QStringLiteral("out/..") << name << QList<QStringList>{{"Anna"}}
        << QStringList{"out/__"};
    // Placeholders are looked up by column name, so the pattern may use another order than the
    // list. An empty value leaves the pattern's space at the start, and that is not trimmed.
    QTest::newRow("two columns") << QStringLiteral("{title} {name}.png")
                                 << QStringList{"name", "title"}
                                 << QList<QStringList>{{"Ann", "Dr"}, {"Bob", ""}}
                                 << QStringList{"Dr Ann.png", " Bob.png"};
    // {n} means the card's number even if a column has that name. A list with such a column is
    // reported by the "number's column" row of failureLines_data().
    QTest::newRow("a column called n is not the number")
        << QStringLiteral("{n}.png") << QStringList{"n"} << QList<QStringList>{{"x"}, {"y"}}
        << QStringList{"1.png", "2.png"};
}

void tst_CommandLineParsing::cardFileNames()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, columns);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QStringList, paths);
    QCOMPARE(pathsOf(pattern, columns, rows), paths);
}

void tst_CommandLineParsing::longNamesAreCutToFit_data()
{
    QTest::addColumn<QString>("pattern"); // {name} first
    QTest::addColumn<QString>("name");
    // 300 bytes of two-byte characters, and of four-byte characters in two UTF-16 units.
    QTest::newRow("once") << QStringLiteral("{name}.png") << times(150, QStringLiteral("é"));
    // A character kept counts in both places: an `é` of two bytes costs four here, and both copies
    // have to be cut at the same point.
    QTest::newRow("twice") << QStringLiteral("{name}-{name}.png")
                           << times(150, QStringLiteral("é"));
    QTest::newRow("pairs") << QStringLiteral("{name}") << times(75, QStringLiteral("🎉"));
    // A group is 1 + 3 + 4 = 8 bytes in 1 + 1 + 2 = 4 UTF-16 units, so bytes and units do not run
    // in step and the cut can meet characters of different widths.
    QTest::newRow("mixed widths") << QStringLiteral("{name}.jpg")
                                  << times(100, QStringLiteral("a王🎉"));
}

// The name is cut to the longest start, whole characters only, that keeps the file name within
// the limit.
void tst_CommandLineParsing::longNamesAreCutToFit()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    // mid(4) takes off the four characters of `out/`, because the limit is for the file name and
    // not for its path.
    const QString file =
        pathsOf(QStringLiteral("out/") + pattern, {QStringLiteral("name")}, {{name}})
            .value(0)
            .mid(4);
    // Builds the file name that a cut after `length` UTF-16 units would give. The pattern is
    // copied first, since replace() works in place.
    const auto fileFor = [&](int length) {
        return QString(pattern).replace(QStringLiteral("{name}"), name.left(length));
    };
    // Finds where the name was cut by trying one length after another until the rebuilt file name
    // equals the real one. If none matches, the loop ends at the full length and the next check
    // fails.
    int kept = 0;
    while (kept < name.size() && fileFor(kept) != file)
        ++kept;
    // Besides proving that something was kept and something cut, this makes the indexes kept - 1
    // and kept valid for the lines below.
    QVERIFY2(kept > 0 && kept < name.size(), qPrintable(file));
    // A high surrogate as the last unit kept would mean that its other half was cut away.
    QVERIFY2(!name.at(kept - 1).isHighSurrogate(), "a surrogate pair was split");
    QVERIFY(file.toUtf8().size() <= longestCardFileName());
    // With the check above, this proves the cut to be the longest possible: one more whole
    // character, of one or two units, has to push the UTF-8 size over the limit.
    const int next = name.at(kept).isHighSurrogate() ? 2 : 1;
    QVERIFY(fileFor(kept + next).toUtf8().size() > longestCardFileName());
}

void tst_CommandLineParsing::progressLine_data()
{
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("line");

    // The number done is padded to the width of the total, so the line keeps its length as the
    // count grows. With no time passed there is no speed to tell and no time left.
    QTest::newRow("start") << 0 << 1000 << 0.0 << 80 << "[" + times(30, ".") + "]    0/1000";
    // 350 of 1000 fills 10.5 of 30 places, shown as 10. 350 cards in 8.5 s are 41.2 a second, and
    // the other 650 need about 15.8 s, shown as 0:16.
    QTest::newRow("a third") << 350 << 1000 << 8.5 << 80
                             << "[" + times(10, "#") + times(20, ".") +
                                    "]  350/1000  41.2 cards/s  0:16 left";
    // 5 × 30 / 7 is 21.4, so 21 places are filled.
    QTest::newRow("bar rounds down")
        << 5 << 7 << 0.0 << 80 << "[" + times(21, "#") + times(9, ".") + "] 5/7";
    // One card in 100 s is shown as 0.0 cards/s, yet the two left are put at 200 s, or 3:20. The
    // time left must therefore come from the unrounded speed; the one shown would mean dividing by
    // zero.
    QTest::newRow("minutes left") << 1 << 3 << 100.0 << 80
                                  << "[" + times(10, "#") + times(20, ".") +
                                         "] 1/3  0.0 cards/s  3:20 left";
    QTest::newRow("done") << 1000 << 1000 << 20.0 << 80
                          << "[" + times(30, "#") + "] 1000/1000  50.0 cards/s  0:00 left";
    // The counts, speed and time take 34 characters, the brackets and the space after them 3. A
    // line of at most 49 leaves 12 places for the bar, and 350 of 1000 fills 4.2 of them, shown as
    // 4.
    QTest::newRow("narrow terminal: a narrower bar")
        << 350 << 1000 << 8.5 << 50
        << "[" + times(4, "#") + times(8, ".") + "]  350/1000  41.2 cards/s  0:16 left";
    // In 39 characters just two places would be left for the bar, so it goes altogether and the
    // figures stay whole.
    QTest::newRow("narrower still: no bar")
        << 350 << 1000 << 8.5 << 40 << QStringLiteral(" 350/1000  41.2 cards/s  0:16 left");
    // A plain cut after 11 characters: nine for the counts and two spaces of the gap behind them.
    QTest::newRow("too narrow for the counts: cut")
        << 350 << 1000 << 8.5 << 12 << QStringLiteral(" 350/1000  ");
    // A total of zero counts as finished, with a full bar, and must not be divided by. No speed is
    // shown, although a second has passed.
    QTest::newRow("empty list") << 0 << 0 << 1.0 << 80 << "[" + times(30, "#") + "] 0/0";
}

void tst_CommandLineParsing::progressLine()
{
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(double, seconds);
    QFETCH(int, columns);
    QFETCH(QString, line);
    QCOMPARE(::progressLine(done, total, seconds, columns), line);
    // The line stays at least one character short of the terminal's width, so 80 columns hold 79
    // at most. Filling the last column makes many terminals go on to the next line.
    QVERIFY(line.size() < columns);
}

void tst_CommandLineParsing::summaryLine_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<int>("failed");
    QTest::addColumn<double>("seconds");
    // 0 means that the run was not stopped by a signal.
    QTest::addColumn<int>("stopSignal");
    QTest::addColumn<QString>("line");
    QTest::newRow("all") << 7 << 7 << 0 << 0 << 2.0 << 0
                         << QStringLiteral(
                                "newyear-card: wrote 7 of 7 cards in 2.0 s, 3.5 cards/s");
    // The speed counts cards written, 2 in 1.0 s, and leaves out the failed one.
    QTest::newRow("one failed")
        << 3 << 2 << 0 << 1 << 1.0 << 0
        << QStringLiteral("newyear-card: wrote 2 of 3 cards in 1.0 s, 2.0 cards/s; 1 failed");
    // With no card written the speed is left out and not shown as 0.0.
    QTest::newRow("none") << 3 << 0 << 0 << 3 << 0.5 << 0
                          << QStringLiteral("newyear-card: wrote 0 of 3 cards in 0.5 s; 3 failed");
    // Skipped cards do not count towards the speed either: one card in 0.5 s makes 2.0 cards/s,
    // not 10.
    QTest::newRow("skipped") << 5 << 1 << 4 << 0 << 0.5 << 0
                             << QStringLiteral("newyear-card: wrote 1 of 5 cards in 0.5 s, 2.0 "
                                               "cards/s; 4 skipped, their files already there");
    // The cards not made are what remains of the total: 10 - 3 written - 1 skipped - 1 failed = 5.
    // The parts follow in a fixed order, and the signal comes last.
    QTest::newRow("stopped") << 10 << 3 << 1 << 1 << 1.0 << int(SIGTERM)
                             << QStringLiteral("newyear-card: wrote 3 of 10 cards in 1.0 s, 3.0 "
                                               "cards/s; 1 skipped, their files already there; 1 "
                                               "failed; stopped by SIGTERM, 5 not made");
    // Parts whose count is zero are left out, so nothing is said here of skipped or failed cards.
    QTest::newRow("stopped at once") << 4 << 0 << 0 << 0 << 0.1 << int(SIGINT)
                                     << QStringLiteral("newyear-card: wrote 0 of 4 cards in 0.1 "
                                                       "s; stopped by SIGINT, 4 not made");
}

void tst_CommandLineParsing::summaryLine()
{
    QFETCH(int, total);
    QFETCH(int, written);
    QFETCH(int, skipped);
    QFETCH(int, failed);
    QFETCH(double, seconds);
    QFETCH(int, stopSignal);
    QFETCH(QString, line);
    // The values go in by position, and four counts of the same type stand side by side, so a
    // changed order in the struct would compile and show up only in these texts.
    QCOMPARE(::summaryLine({total, written, skipped, failed, seconds, stopSignal}), line);
}

// The lines are produced while the table is filled, so rows for quite different functions share
// one pair of columns, and failureLines() only has to compare.
void tst_CommandLineParsing::failureLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");

    const QString path = QStringLiteral("/in/x");
    // Adds a row for a problem with an input file; the program's name and the path in front are
    // the same for these rows.
    const auto input = [&](const char *name, CardProblem problem, const char *why) {
        QTest::newRow(name) << failureLine(path, problem)
                            << QStringLiteral("newyear-card: /in/x: ") + QString::fromUtf8(why);
    };
    input("missing", CardProblem::Missing, "no such file");
    input("folder", CardProblem::Folder, "is a folder");
    input("not a picture", CardProblem::NotAPicture,
          "not a picture this program reads, or a damaged one");
    // The limits in this row and the next are written out as numbers, so a change to either limit
    // in the program has to be made here too.
    input("picture too large", CardProblem::PictureTooLarge,
          "picture too large to decode: more than 200000000 pixels, or more memory or time than "
          "its card allows");
    input("line too long", CardProblem::LineTooLong, "a line longer than 67108864 bytes");
    input("not a font", CardProblem::NotAFont, "not a font this program reads, or a damaged one");
    input("colour", CardProblem::UnknownColor,
          "not a colour name; use red, white, black, blue, yellow, green");
    // The expected extensions come from writableCardExtensions(), so the row holds for whatever
    // formats the program can write where the test runs.
    QTest::newRow("unknown extension")
        << writeFailureLine(QStringLiteral("/out/card.xyz"),
                            {CardWriteResult::Outcome::UnknownFormat, {}, 0})
        << QStringLiteral("newyear-card: /out/card.xyz: the extension names no format this "
                          "program writes; use one of ") +
               writableCardExtensions().join(QStringLiteral(", "));
    QTest::newRow("write failed")
        << writeFailureLine(QStringLiteral("/out/card.png"),
                            {CardWriteResult::Outcome::Failed, QStringLiteral("Disk full"), 28})
        << QStringLiteral("newyear-card: /out/card.png: cannot be written: Disk full");
    // The outcome says only that something other than a file is there; the occupant, set
    // separately, supplies the words `a FIFO`.
    CardWriteResult fifo{CardWriteResult::Outcome::NotAFile, {}, 0};
    fifo.occupant = CardWriteResult::Occupant::Fifo;
    QTest::newRow("FIFO at the path")
        << writeFailureLine(QStringLiteral("/out/card.png"), fifo)
        << QStringLiteral(
               "newyear-card: /out/card.png: a FIFO stands there, not a file; it is left "
               "as it is");
    // refusedWrite() takes an error number, and its message ends the line in the place where the
    // row above gives its own text.
    QTest::newRow("name too long")
        << writeFailureLine(QStringLiteral("/out/card.png"), refusedWrite(ENAMETOOLONG))
        << QStringLiteral("newyear-card: /out/card.png: cannot be written: File name too long");
    using Source = TextEncoding::Source;
    // Notices carry the word `notice:` after the program's name, which sets them apart from
    // failures about the same path.
    const auto notice = [&](const char *name, const TextEncoding &encoding, const char *why) {
        QTest::newRow(name) << noticeLine(path, {CardNotice::Kind::ContentEncoding, encoding})
                            << QStringLiteral("newyear-card: notice: /in/x: ") +
                                   QString::fromUtf8(why);
    };
    // The source picks the wording, and the last value adds the part about U+FFFD: it is false
    // here, so that part is missing, and true in the three rows below.
    notice("detected Big5", {Source::Detected, "Big5", false},
           "not UTF-8; read as Big5, the encoding it looks like (--encoding names another)");
    notice("UTF-16 with a lone surrogate", {Source::ByteOrderMark, "UTF-16LE", true},
           "not UTF-8; read as UTF-16LE after its byte-order mark; bytes not valid in it become "
           "U+FFFD");
    // An encoding the user named is neither called a guess nor followed by the advice to use
    // `--encoding`.
    notice("named, bytes not valid in it", {Source::Named, "Shift_JIS", true},
           "read as Shift_JIS; bytes not valid in it become U+FFFD");
    notice("like no encoding", {Source::Undetected, "UTF-8", true},
           "neither UTF-8 nor like another encoding; bytes not valid UTF-8 become U+FFFD "
           "(--encoding names the file's encoding)");
    // This card failed before there was anything to write, so it carries a problem and no write
    // result. The card taken by another, further down, has it the other way round, and
    // outcomeLine() has to find the reason in either place.
    CardOutcome failedCard{
        3, QStringLiteral("/out/3.png"), CardOutcome::Kind::Failed, CardProblem::OutOfMemory, {}};
    QTest::newRow("card that could not be composed")
        << outcomeLine(failedCard) << QStringLiteral("newyear-card: /out/3.png: out of memory");
    // A skipped card is no failure and gives an empty line, as does a successful write in the row
    // after it.
    CardOutcome skippedCard{
        4, QStringLiteral("/out/4.png"), CardOutcome::Kind::Skipped, std::nullopt, {}};
    QTest::newRow("card skipped") << outcomeLine(skippedCard) << QString();
    QTest::newRow("written") << writeFailureLine(QStringLiteral("/out/card.png"),
                                                 {CardWriteResult::Outcome::Written, {}, 0})
                             << QString();
    const QString names = QStringLiteral("/in/names.txt");
    using Kind = ListProblem::Kind;
    const auto list = [&](const char *name, const ListProblem &problem, const char *why) {
        QTest::newRow(name) << listProblemLine(names, problem)
                            << QStringLiteral("newyear-card: /in/names.txt: ") +
                                   QString::fromUtf8(why);
    };
    // A default ListProblem stands for a list without names; it has no line number to tell.
    list("no names", {}, "no names");
    list("unclosed quote", {Kind::UnclosedQuote, 3, {}, 0, 0},
         "line 3: a quoted value has no closing quote, so it would run to the end of the list");
    // The values are the line, 7, then the number of values found, 3, and the number of columns,
    // 2. The column's name stays empty, as this message has no use for it.
    list("ragged row", {Kind::TooManyFields, 7, {}, 3, 2},
         "line 7: 3 values, but the header names 2 columns");
    list("duplicate column", {Kind::DuplicateColumnName, 1, QStringLiteral("name"), 0, 0},
         "line 1: two columns are named 'name'");
    list("number's column", {Kind::UnusableColumnName, 1, QStringLiteral("n"), 0, 0},
         "line 1: a column is named 'n', but {n} is the card's number; rename it");
    // The limit is held in bytes: the shift by 20 turns 2047 MiB into them, and the line tells it
    // in MiB again. What set the limit picks the words around the number in this row and the two
    // after it.
    QTest::newRow("list too large")
        << tooLargeListLine(names, {qint64(2047) << 20, ListLimit::By::Format})
        << QStringLiteral("newyear-card: /in/names.txt: too large for a list: 2047 MiB at most");
    QTest::newRow("list too large for memory")
        << tooLargeListLine(names, {qint64(300) << 20, ListLimit::By::Memory})
        << QStringLiteral("newyear-card: /in/names.txt: too large for a list: the memory left to "
                          "this process holds one of 300 MiB at most");
    QTest::newRow("list too large for the address space")
        << tooLargeListLine(names, {qint64(64) << 20, ListLimit::By::AddressSpace})
        << QStringLiteral("newyear-card: /in/names.txt: too large for a list: the address-space "
                          "limit (ulimit -v) holds one of 64 MiB at most");
    // The misspelt `nmae` is intended. {n} comes last among the placeholders offered, although the
    // list has no such column, because the card's number is there for each list.
    QTest::newRow("unknown placeholder")
        << unknownPlaceholderLine(QStringLiteral("cards/{n}-{nmae}.jpg"), {"nmae"},
                                  {"name", "title"})
        << QStringLiteral("newyear-card: cards/{n}-{nmae}.jpg: {nmae} names no column of the "
                          "list, whose placeholders are {name}, {title}, {n}; write {{ and }} for "
                          "braces of the text");
    // The two paths are equal, so one is told. In the next row they differ by case, and both have
    // to be named for the reader to see the clash.
    QTest::newRow("shared file")
        << sharedPathLine(QStringLiteral("/in/names.txt"),
                          {2, 5, QStringLiteral("/out/a.png"), QStringLiteral("/out/a.png")})
        << QStringLiteral("newyear-card: /in/names.txt: lines 2 and 5 would both write /out/a.png");
    QTest::newRow("file shared on a case-folding file system")
        << sharedPathLine(QStringLiteral("/in/names.txt"),
                          {2, 5, QStringLiteral("/out/Ann.png"), QStringLiteral("/out/ANN.png")})
        << QStringLiteral("newyear-card: /in/names.txt: lines 2 and 5 would both write "
                          "/out/Ann.png, which the folder's file system does not tell from "
                          "/out/ANN.png");
    CardOutcome takenCard{3, QStringLiteral("/out/ann.png"), CardOutcome::Kind::Failed,
                          std::nullopt, CardWriteResult{CardWriteResult::Outcome::Taken, {}, 0}};
    QTest::newRow("file taken by a card of the run")
        << outcomeLine(takenCard)
        << QStringLiteral("newyear-card: /out/ann.png: another card of this run was written "
                          "there, under a name the folder's file system takes as the same; it is "
                          "left as it is");
    // Every card after the font changed fails for it; the line names the font, not a card.
    CardOutcome fontCard{
        7, QStringLiteral("/fonts/f.ttf"), CardOutcome::Kind::Failed, CardProblem::Unreadable, {}};
    fontCard.fontFailed = true;
    QTest::newRow("font changed") << outcomeLine(fontCard)
                                  << QStringLiteral("newyear-card: /fonts/f.ttf: changed or could "
                                                    "not be read while the cards were made; the "
                                                    "cards drawn since are not written");
    // The same outcome as a reason for the manifest: without the program's name in front, and with
    // the font's path inside the sentence.
    QTest::newRow("font changed, manifest reason")
        << outcomeReason(fontCard)
        << QStringLiteral("the font /fonts/f.ttf changed or could not be read while the cards "
                          "were made; the cards drawn since are not written");
}

void tst_CommandLineParsing::failureLines()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    // Paths are told as the system writes them.
    static const QRegularExpression path(QStringLiteral("(/in|/out|/fonts|cards)/[^ :]+"));
    // Goes over a copy, because `expected` is changed inside the loop. A match ends before a space
    // or colon, so the colon after a path stays out of it. If a path occurs twice, the first pass
    // replaces both and the second finds nothing left to do. Where the separator is a slash, the
    // text does not change.
    for (QRegularExpressionMatchIterator found = path.globalMatch(QString(expected));
         found.hasNext();) {
        const QString shown = found.next().captured();
        expected.replace(shown, QDir::toNativeSeparators(shown));
    }
    QCOMPARE(line, expected);
}

// This main creates a QCoreApplication, so the tests run without a display and the functions they
// call must manage without a GUI application. The moc file is included below because the class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_CommandLineParsing)
#include "tst_commandlineparsing.moc"
