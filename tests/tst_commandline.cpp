// SPDX-License-Identifier: MIT
#include "rendering/cardcomposer.h"
#include "rendering/cardlayout.h"
#include "rendering/output/cardwriter.h"
#include "tests/programruns.h"
#include "tests/systemfaults.h"
#include "tests/testfiles.h"
#include "tests/windowfields.h"
#include "window/newyearcardgui.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QThread>

#include <csignal>

// Runs the built card program as a child process and judges it from outside, by its exit status,
// its two output streams and the files it leaves. QtTest calls the _data functions to fill tables
// of rows, then init() and the test once per row, so a row starts from a new temporary folder
// holding the same inputs. Because rows are built before init() has made their folder, they write
// "@" for a path or display name that the test puts in later. The helpers below start the program,
// list and compare files, and run an X server for the tests that need a real window. Some tests
// also compose the same card inside the test process and compare it with the program's.
class tst_CommandLine : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void arguments_data();
    void arguments();
    void aFailedCardFailsTheRunAlone();
    void theBackgroundIsOpenedOnce_data();
    void theBackgroundIsOpenedOnce();
    void standardStreams();
    void renderedCardEqualsTheWindowsCard_data();
    void renderedCardEqualsTheWindowsCard();
    void recipientsCardEqualsComposedCard_data();
    void recipientsCardEqualsComposedCard();
    void shardsTogetherMakeTheWholeList();
    // The next two declarations stand between this function and its test. QtTest finds a data
    // function by its name, the test's name plus "_data", so the pair still belongs together.
    void manifestListsEveryCard_data();
    void listsUnderAMemoryLimit_data();
    void listsUnderAMemoryLimit();
    void manifestListsEveryCard();
    void cardsStayInTheirFolder_data();
    void cardsStayInTheirFolder();
    void skipExistingKeepsMadeCards();
    void noticesGoToStderr_data();
    void noticesGoToStderr();
    void stopSignalLeavesNoTemporaryFile_data();
    void stopSignalLeavesNoTemporaryFile();
    void windowArgumentsAreReadAfterQt_data();
    void windowArgumentsAreReadAfterQt();
    void windowStartsWithoutImagePlugins();
    void windowWithoutADisplaySaysSo_data();
    void windowWithoutADisplaySaysSo();

private:
    // Replaced by init() before each row. Dropping the old object deletes its folder with
    // everything in it, so no path taken from dir may be kept from one row to the next.
    std::unique_ptr<QTemporaryDir> dir;
    // Paths relative to dir, sorted, of the files init() made. Tests subtract them from what
    // stands in the folder after a run, and what is left is what the program wrote.
    QStringList fixtures;
};

namespace {

// A name of 300 bytes: 150 two-byte characters.
QString longName()
{
    // U+00E9 takes two bytes in UTF-8. At 300 bytes the name is over the 255 that common Linux
    // file systems allow for one file name, so the program has to cut it, and has to cut between
    // characters.
    return QString(150, QChar(0xE9));
}

// Runs the program with no display at all, with `variables` (NAME=value) set.
ProgramRun runProgram(const QStringList &arguments, const QString &workingFolder,
                      const QStringList &variables = QStringList())
{
    // Values in `variables` are put in after the displayless settings and win over them. That is
    // how a row can name a display or a platform plugin again.
    QProcessEnvironment environment = displaylessEnvironment();
    // The text is split at the first "=" only: section 1 runs to the end of the text, so A=b=c
    // sets A to "b=c" and a value may hold "=" itself.
    for (const QString &variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0),
                           variable.section(QLatin1Char('='), 1));
    return runProgramAt(QStringLiteral(NEWYEAR_CARD_PROGRAM), arguments, workingFolder,
                        environment);
}

// Lists files by their path relative to `folder`, in all its subfolders. Folders themselves are
// not listed, so an empty folder left by a run, or one standing at a card's name, does not show
// here.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    // Hidden and System bring in names with a leading dot, FIFOs and dangling links, which a plain
    // listing leaves out. Without them a leftover of that kind would go unnoticed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order, and the callers compare whole lists.
    files.sort();
    return files;
}

// Changes each "@" wherever it stands, so a row cannot use that sign for itself. The list is taken
// by value, which leaves the row's own copy as it was.
QStringList replaced(QStringList texts, const QString &folder)
{
    for (QString &text : texts)
        text.replace(QStringLiteral("@"), folder);
    return texts;
}

// The same, with each path that starts at "@" as the program's messages write it.
QStringList shownPaths(QStringList texts, const QString &folder)
{
    // A path runs from "@" to the next space or colon, which is where the messages end it.
    // Expected paths in a row may therefore hold neither character if they are to be converted
    // whole.
    static const QRegularExpression path(QStringLiteral("@[^ :]*"));
    for (QString &text : texts) {
        // The line is rebuilt piece by piece, so that separators change inside paths only and a
        // slash elsewhere in a message stays. With folder /t, "a: @/b.png: c" has its match from 3
        // to 10: "a: " is copied, "/t/b.png" follows without the "@", and ": c" is added after the
        // loop.
        QString shown;
        int from = 0;
        for (QRegularExpressionMatchIterator found = path.globalMatch(text); found.hasNext();) {
            const QRegularExpressionMatch match = found.next();
            shown += text.mid(from, match.capturedStart() - from) +
                     QDir::toNativeSeparators(folder + match.captured().mid(1));
            from = match.capturedEnd();
        }
        text = shown + text.mid(from);
    }
    return texts;
}

// Each stderr line of the run starts as the one expected: lines may end in the system's own
// words or in times.
void expectErrors(const QStringList &errors, const QStringList &starts)
{
    // The counts are compared first, which keeps at() within range below and makes an unexpected
    // extra line a failure. A failed check in a helper returns from the helper alone: the test is
    // marked as failed, but its caller goes on to its next statement.
    QCOMPARE(errors.size(), starts.size());
    for (int index = 0; index < starts.size(); ++index)
        QVERIFY2(errors.at(index).startsWith(starts.at(index)), qPrintable(errors.join('\n')));
}

// The files under `folder` besides `before` are `written`, each a picture.
void expectWritten(const QString &folder, const QStringList &before, QStringList written)
{
    // What remains after taking out `before` must equal `written` exactly, so a stray temporary
    // file fails the test as surely as an absent card does.
    QStringList left = filesUnder(folder);
    for (const QString &file : before)
        left.removeOne(file);
    // Rows list their files in the order of the cards. Sorting them the way filesUnder() does
    // makes the two lists comparable, also for names outside ASCII.
    written.sort();
    QCOMPARE(left, written);
    // Reading each file back tells a finished card from an empty or cut-off file that merely has
    // the right name.
    for (const QString &file : written)
        QVERIFY2(!QImage(QDir(folder).filePath(file)).isNull(), qPrintable(file));
}

QImage rgb888(const QImage &picture)
{
    // QImage's == also compares the pixel format, and a picture read from a file may come back in
    // another format than the one it was composed in. Bringing both to RGB888 leaves only size and
    // pixels to compare.
    return picture.convertToFormat(QImage::Format_RGB888);
}

// An X server of the test's own, on a display number it chose itself; gone with the object.
class XServer
{
public:
    XServer()
    {
        // Once ready, the server writes its display number on the descriptor given.
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("1024x768x24")});
        // Waits for the number instead of for the process to start, because clients can connect
        // only once the server is ready. Output of "99" and a line end gives ":99". If the server
        // is not installed or stays silent for 20 seconds, name stays empty, and the tests check
        // for that before going on.
        if (server.waitForReadyRead(20'000))
            name = QLatin1Char(':') + QString::fromLatin1(server.readLine().trimmed());
    }
    ~XServer()
    {
        // Asks the server to end and waits, so that no server outlives its test. Tests declare the
        // XServer before the program they show on it; destruction runs in reverse, so the program
        // goes first.
        server.terminate();
        server.waitForFinished();
    }
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    QString name; // as in DISPLAY; empty when the server did not start

private:
    QProcess server;
};

// Xvfb gives a screen without hardware and xwininfo tells what is on it. The window tests need
// both on the PATH and skip themselves otherwise.
bool canWatchWindows()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty();
}

// The environment of a program shown by Qt's X11 platform on `display`.
QProcessEnvironment onDisplay(const QString &display)
{
    // Starts from the test's own environment and overrides two variables. The platform has to be
    // set explicitly, since the test process may itself be running on another one, such as
    // offscreen, and the child would inherit that.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display);
    return environment;
}

// The top-level windows on the display with their titles and geometry, as xwininfo lists them.
QString windowsOn(const QString &display)
{
    // No error is reported: if xwininfo cannot start or cannot reach the display, the text is
    // empty. Callers poll and search the text, so that counts as "no window yet". Only direct
    // children of the root window are listed, which is where the program's window stands, as no
    // window manager is started to put a frame around it.
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), display,
                                            QStringLiteral("-root"), QStringLiteral("-children")});
    info.waitForFinished();
    return QString::fromUtf8(info.readAllStandardOutput());
}

} // namespace

// QtTest calls this before each test function and again before each row of its data. Rows are
// built earlier than this call, so a _data function must not use dir.
void tst_CommandLine::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    const QDir folder(dir->path());
    writeTestFile(
        folder.filePath(QStringLiteral("content.card")),
        QStringLiteral("亲爱的{name}：\n新年快乐！\n{name}，万事如意\n朋友敬上").toUtf8());
    writeTestPicture(folder.filePath(QStringLiteral("bg.png")),
                     filledPicture(300, 200, qRgb(250, 240, 220)), "png");
    // Nine lines in all once the NUL line is added, two of them blank, so seven cards are
    // expected. Among the names are ones that would climb out of the folder, contain a separator,
    // be too long, or hold a control character.
    QByteArray hostile =
        QStringLiteral("Anna\n../../x\r\na/b\n..\n   \n\n%1\ntab\there\n").arg(longName()).toUtf8();
    // The length is given because a plain char pointer would end at the NUL byte: "nul", the NUL,
    // "here" and the line end make 3 + 1 + 4 + 1 = 9 bytes.
    hostile += QByteArray("nul\0here\n", 9);
    writeTestFile(folder.filePath(QStringLiteral("hostile.txt")), hostile);
    // The third line differs from the first only by leading spaces. They do not count as part of
    // the name, so both lines lead to the same file name.
    writeTestFile(folder.filePath(QStringLiteral("dupes.txt")), "Anna\nBob\n  Anna\n");
    writeTestFile(folder.filePath(QStringLiteral("three.txt")), "Anna\nBob\nCarl\n");
    // One small file with a comma, a line break and doubled quotes inside quoted values. As CSV it
    // holds two records below a header; split at line ends it gives four lines, because the break
    // inside "Bob\nJr" then counts too. Rows below use both readings.
    writeTestFile(folder.filePath(QStringLiteral("people.csv")),
                  "name,title\r\n\"Smith, Ann\",Dr\r\n\"Bob\nJr\",\"Mr \"\"Big\"\"\"\r\n");
    writeTestFile(folder.filePath(QStringLiteral("utf16.txt")),
                  QByteArray("\xFF\xFE") +
                      QTextCodec::codecForName("UTF-16LE")
                          ->fromUnicode(QStringLiteral("Alice\r\n王小明\r\n")));
    writeTestFile(folder.filePath(QStringLiteral("plain.card")), "Happy New Year\nfrom us");
    QByteArray stray("name,title\n");
    for (int row = 1; row <= 1000; ++row)
        stray +=
            row == 3 ? QByteArray("\"Person3,Mr\n") : "Person" + QByteArray::number(row) + ",Mr\n";
    writeTestFile(folder.filePath(QStringLiteral("stray.csv")), stray);
    writeTestFile(folder.filePath(QStringLiteral("quoted.csv")), "name\nAnn \"Big\" Lee\nBob\n");
    writeTestFile(folder.filePath(QStringLiteral("ragged.csv")), "name,title\nAnn,Dr\nBob,Mr,x\n");
    writeTestFile(folder.filePath(QStringLiteral("twice.csv")), "name,title,name\nAnn,Dr,Lee\n");
    writeTestFile(folder.filePath(QStringLiteral("unnamed.csv")), ",name\n1,Ann\n");
    // {titel} names no column of any list here and must be reported. In braces.card the doubled
    // braces stand for literal ones, so only the second line holds a placeholder.
    writeTestFile(folder.filePath(QStringLiteral("titel.card")), "Dear {titel} {name}\nfrom us");
    writeTestFile(folder.filePath(QStringLiteral("braces.card")), "{{name}}\n{name}");
    // Tab-separated UTF-16 under a .txt name. The row using it takes {title} from the header, so
    // the columns have to be recognised from the content, as the extension suggests plain lines.
    writeTestFile(folder.filePath(QStringLiteral("unicode.txt")),
                  QByteArray("\xFF\xFE") +
                      QTextCodec::codecForName("UTF-16LE")
                          ->fromUnicode(QStringLiteral("name\ttitle\r\nAnn\tDr\r\n"
                                                       "王小明\t先生\r\n")));
    // The names passed must be codecs that Qt has here, since codecForName() gives null for an
    // unknown one.
    const auto encoded = [](const char *codec, const QString &text) {
        return QTextCodec::codecForName(codec)->fromUnicode(text);
    };
    // The lists in older encodings carry names outside ASCII that the rows expect back as file
    // names. A list read in the wrong encoding therefore shows up as wrongly named files, not just
    // as a different notice.
    writeTestFile(folder.filePath(QStringLiteral("big5.csv")),
                  encoded("Big5", QStringLiteral("name,title\n陳大文,先生\n林美玲,小姐\n"
                                                 "黃志明,先生\n")));
    writeTestFile(folder.filePath(QStringLiteral("sjis.csv")),
                  encoded("Shift_JIS", QStringLiteral("name,title\n山田太郎,様\n佐藤花子,様\n"
                                                      "鈴木一郎,様\n")));
    writeTestFile(folder.filePath(QStringLiteral("cp1252.csv")),
                  encoded("windows-1252", QStringLiteral("name,title\nJosé García,Sr\n"
                                                         "François Müller,M\nZoë Brontë,Ms\n")));
    writeTestFile(folder.filePath(QStringLiteral("big5.card")),
                  encoded("Big5", QStringLiteral("親愛的{name}：\n新年快樂！\n{name}，萬事如意\n"
                                                 "朋友敬上")));
    writeTestFile(folder.filePath(QStringLiteral("cp1252.card")),
                  encoded("windows-1252", QStringLiteral("Liebe {name},\nfrohes neues Jahr und "
                                                         "schöne Grüße!\nHerzliche Grüße")));
    // A tall picture of 1500 rows damaged low down, so that decoding goes well at first and the
    // error comes after work on the card has begun. Its row expects no file at all.
    writeTestFile(
        folder.filePath(QStringLiteral("broken.jpg")),
        brokenLowDown(encodedPicture(texturedPicture(300, 1500, QImage::Format_RGB888), "JPEG")));
    // Taken last: a file added to the folder after this line would count as written by the
    // program.
    fixtures = filesUnder(dir->path());
}

// One row per run of the program. In these rows status 2 goes with arguments, patterns and list
// contents that the program rejects, and status 1 with files it cannot read or write and with two
// entries that would share one file. Stdout's first line is compared whole, stderr lines by how
// they start.
void tst_CommandLine::arguments_data()
{
    QTest::addColumn<QStringList>("arguments"); // @ is the test's folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");         // stdout's first line
    QTest::addColumn<QStringList>("errors");  // how each stderr line starts
    QTest::addColumn<QStringList>("written"); // every file the run leaves, fixtures aside

    const QStringList card = renderArguments(
        QStringLiteral("@/content.card"), QStringLiteral("@/bg.png"), QStringLiteral("@/card.png"));
    // Makes the arguments for one card per entry of a fixture list. The output is then a pattern
    // whose placeholders are filled in for each card.
    const auto list = [](const QString &names, const QString &output) {
        return renderArguments(QStringLiteral("@/content.card"), QStringLiteral("@/bg.png"), output)
               << QStringLiteral("--recipients") << QStringLiteral("@/") + names;
    };
    // The help text names the program by the path it was started with, in the system's own
    // separators, so the expected line is built from the same macro that starts it.
    const QString usage =
        QStringLiteral("Usage: ") + QDir::toNativeSeparators(QStringLiteral(NEWYEAR_CARD_PROGRAM));
    const QStringList nothing;

    QTest::newRow("help") << QStringList{"--help"} << 0 << usage + " [options] [render | FILE...]"
                          << nothing << nothing;
    QTest::newRow("version") << QStringList{"--version"} << 0 << QStringLiteral("newyear-card 1.0")
                             << nothing << nothing;
    // Decoded a band at a time, as it is written: the file is never put in place.
    QTest::newRow("JPEG card of a JPEG broken below the text")
        << renderArguments(QStringLiteral("@/content.card"), QStringLiteral("@/broken.jpg"),
                           QStringLiteral("@/card.jpg"))
        << 1 << QString()
        << QStringList{"newyear-card: @/broken.jpg: not a picture this program reads"} << nothing;
    // One line and where help is, not the usage, which would scroll the error off a terminal.
    QTest::newRow("misuse") << QStringList{"render", "--content"} << 2 << QString()
                            << QStringList{"newyear-card: Missing value after '--content'.",
                                           "Try 'newyear-card render --help' for more."}
                            << nothing;

    QTest::newRow("one card") << card << 0 << QStringLiteral("@/card.png") << nothing
                              << QStringList{"card.png"};
    QTest::newRow("input unusable")
        << renderArguments("@/content.card", "@/none.png", "@/card.png") << 1 << QString()
        << QStringList{"newyear-card: @/none.png: no such file"} << nothing;
    QTest::newRow("unknown extension")
        << renderArguments("@/content.card", "@/bg.png", "@/card.xyz") << 2 << QString()
        << QStringList{"newyear-card: @/card.xyz: the extension names no format this program "
                       "writes"}
        << nothing;
    // The message shows the pattern as it was given, with its placeholders, and comes once for the
    // run, not once for each of the three names.
    QTest::newRow("list, unknown extension")
        << list("three.txt", "@/out/{n}-{name}.xyz") << 2 << QString()
        << QStringList{"newyear-card: @/out/{n}-{name}.xyz: the extension names no format this "
                       "program writes"}
        << nothing;
    // For a single card the folder must already exist. The list rows behave differently: they
    // write below @/out, or @/new/a, which init() does not make.
    QTest::newRow("output folder missing")
        << renderArguments("@/content.card", "@/bg.png", "@/none/card.png") << 1 << QString()
        << QStringList{"newyear-card: @/none/card.png: cannot be written: No such file or "
                       "directory"}
        << nothing;

    // Separators, tab and NUL become "_", and a name that is only ".." becomes "__". Numbers count
    // cards, not lines: the two blank lines are passed over, which makes the long name number 5.
    // It is cut to 121 characters, so "5-", 242 bytes and ".png" make 248; a dot and six
    // characters of a temporary name bring that to 255 bytes, and one character more would not
    // fit.
    QTest::newRow("hostile names")
        << list("hostile.txt", "@/out/{n}-{name}.png") << 0 << QString()
        << QStringList{"newyear-card: wrote 7 of 7 cards in"}
        << QStringList{"out/1-Anna.png",
                       "out/2-.._.._x.png",
                       "out/3-a_b.png",
                       "out/4-__.png",
                       QStringLiteral("out/5-%1.png").arg(QString(121, QChar(0xE9))),
                       "out/6-tab_here.png",
                       "out/7-nul_here.png"};
    // Bob's card would collide with nothing, yet it is not written either: the clash is found
    // before the first card is made.
    QTest::newRow("duplicate") << list("dupes.txt", "@/out/{name}.jpg") << 1 << QString()
                               << QStringList{"newyear-card: @/dupes.txt: lines 1 and 3 would "
                                              "both write @/out/Anna.jpg"}
                               << nothing;
    // The line break inside the quoted name becomes a space in the file name, while the comma is
    // kept.
    QTest::newRow("CSV with two columns")
        << list("people.csv", "@/out/{n}-{title} {name}.png") << 0 << QString()
        << QStringList{"newyear-card: wrote 2 of 2 cards in"}
        // The CSV's doubled quotes are a quote each, which Windows forbids in a file name.
        << QStringList{"out/1-Dr Smith, Ann.png", "out/2-Mr _Big_ Bob Jr.png"};
    QTest::newRow("CSV read as lines")
        << QStringList(list("people.csv", "@/out/{n}.png") << "--list-format"
                                                           << "lines")
        << 0 << QString() << QStringList{"newyear-card: wrote 4 of 4 cards in"}
        << QStringList{"out/1.png", "out/2.png", "out/3.png", "out/4.png"};
    QTest::newRow("UTF-16 list") << list("utf16.txt", "@/out/{name}.png") << 0 << QString()
                                 << QStringList{"newyear-card: notice: @/utf16.txt: not UTF-8; "
                                                "read as UTF-16LE after its byte-order mark",
                                                "newyear-card: wrote 2 of 2 cards in"}
                                 << QStringList{"out/Alice.png", QStringLiteral("out/王小明.png")};
    // A value from the list may not choose the folder. The numbered form {n/2}, tested further
    // down, is allowed there because it yields nothing but a number.
    QTest::newRow("column in the folder")
        << list("people.csv", "@/{title}/{name}.png") << 2 << QString()
        << QStringList{"newyear-card: the list's placeholders may stand only in the file name"}
        << nothing;
    // Without a placeholder the three cards would all be alike, which is taken for a mistake
    // unless --same-card says it is wanted, as in the next row.
    QTest::newRow("content without a placeholder")
        << (renderArguments("@/plain.card", "@/bg.png", "@/out/{n}.png") << "--recipients"
                                                                         << "@/three.txt")
        << 2 << QString()
        << QStringList{"newyear-card: @/plain.card: no placeholder such as {name}"} << nothing;
    QTest::newRow("the same card asked for")
        << (renderArguments("@/plain.card", "@/bg.png", "@/out/{n}.png") << "--recipients"
                                                                         << "@/three.txt"
                                                                         << "--same-card")
        << 0 << QString() << QStringList{"newyear-card: wrote 3 of 3 cards in"}
        << QStringList{"out/1.png", "out/2.png", "out/3.png"};
    // Adds a row for a list that is rejected as a whole: status 2, one line naming the file and
    // the reason, and no card, not even for the good records before the faulty one.
    const auto refused = [&](const char *name, const char *file, const char *why) {
        QTest::newRow(name) << list(file, "@/out/{n}-{name}.png") << 2 << QString()
                            << QStringList{QStringLiteral("newyear-card: @/%1: %2")
                                               .arg(QString::fromUtf8(file),
                                                    QString::fromUtf8(why))}
                            << nothing;
    };
    refused("stray quote", "stray.csv",
            "line 4: a quoted value has no closing quote, so it would run to the end of the list");
    refused("quote inside a value", "quoted.csv",
            "line 2: a quote inside a value that is not quoted");
    refused("ragged row", "ragged.csv", "line 3: 3 values, but the header names 2 columns");
    refused("duplicate header", "twice.csv", "line 1: two columns are named 'name'");
    refused("empty header", "unnamed.csv", "line 1: column 1 of the header has no name");
    const auto withContent = [&](const QString &content, const QString &names,
                                 const QString &output) {
        return renderArguments(content, QStringLiteral("@/bg.png"), output)
               << QStringLiteral("--recipients") << QStringLiteral("@/") + names;
    };
    // The message lists what could have been meant: the columns in the order of the header, then
    // {n}, which exists for any list.
    QTest::newRow("misspelt placeholder in the content")
        << withContent("@/titel.card", "people.csv", "@/out/{n}.png") << 2 << QString()
        << QStringList{"newyear-card: @/titel.card: {titel} names no column of the list, whose "
                       "placeholders are {name}, {title}, {n}"}
        << nothing;
    QTest::newRow("misspelt placeholder in the pattern")
        << list("people.csv", "@/out/{n}-{nmae}.png") << 2 << QString()
        << QStringList{"newyear-card: @/out/{n}-{nmae}.png: {nmae} names no column of the list"}
        << nothing;
    // In the pattern {{n}} comes out as the literal text {n}, while {name} is filled in, so the
    // first card is called "{n}-Anna.png".
    QTest::newRow("doubled braces are braces")
        << withContent("@/braces.card", "three.txt", "@/out/{{n}}-{name}.png") << 0 << QString()
        << QStringList{"newyear-card: wrote 3 of 3 cards in"}
        << QStringList{"out/{n}-Anna.png", "out/{n}-Bob.png", "out/{n}-Carl.png"};
    QTest::newRow("Unicode Text export, a .txt")
        << list("unicode.txt", "@/out/{title} {name}.png") << 0 << QString()
        << QStringList{"newyear-card: notice: @/unicode.txt: not UTF-8; read as UTF-16LE",
                       "newyear-card: wrote 2 of 2 cards in"}
        << QStringList{"out/Dr Ann.png", QStringLiteral("out/先生 王小明.png")};
    // The notice expected when the encoding was worked out from the bytes. It differs from the one
    // for UTF-16, where a byte-order mark settles the question.
    const auto detected = [](const char *file, const char *encoding) {
        return QStringLiteral("newyear-card: notice: @/%1: not UTF-8; read as %2, the encoding it "
                              "looks like")
            .arg(QLatin1String(file), QLatin1String(encoding));
    };
    QTest::newRow("Big5 list, detected")
        << list("big5.csv", "@/out/{name}.png") << 0 << QString()
        << QStringList{detected("big5.csv", "Big5"), "newyear-card: wrote 3 of 3 cards in"}
        << QStringList{QStringLiteral("out/陳大文.png"), QStringLiteral("out/林美玲.png"),
                       QStringLiteral("out/黃志明.png")};
    QTest::newRow("Shift_JIS list, detected")
        << list("sjis.csv", "@/out/{name}{title}.png") << 0 << QString()
        << QStringList{detected("sjis.csv", "Shift_JIS"), "newyear-card: wrote 3 of 3 cards in"}
        << QStringList{QStringLiteral("out/山田太郎様.png"), QStringLiteral("out/佐藤花子様.png"),
                       QStringLiteral("out/鈴木一郎様.png")};
    QTest::newRow("cp1252 list, detected")
        << list("cp1252.csv", "@/out/{name}.png") << 0 << QString()
        << QStringList{detected("cp1252.csv", "windows-1252"),
                       "newyear-card: wrote 3 of 3 cards in"}
        << QStringList{QStringLiteral("out/José García.png"),
                       QStringLiteral("out/François Müller.png"),
                       QStringLiteral("out/Zoë Brontë.png")};
    QTest::newRow("Big5 content, detected")
        << withContent("@/big5.card", "three.txt", "@/out/{name}.png") << 0 << QString()
        << QStringList{detected("big5.card", "Big5"), "newyear-card: wrote 3 of 3 cards in"}
        << QStringList{"out/Anna.png", "out/Bob.png", "out/Carl.png"};
    QTest::newRow("cp1252 content, detected")
        << withContent("@/cp1252.card", "three.txt", "@/out/{name}.png") << 0 << QString()
        << QStringList{detected("cp1252.card", "windows-1252"),
                       "newyear-card: wrote 3 of 3 cards in"}
        << QStringList{"out/Anna.png", "out/Bob.png", "out/Carl.png"};
    // With the encoding named, the notice of the detected rows must be gone. The number of stderr
    // lines is compared, so a notice would fail this row.
    QTest::newRow("Big5 content and list, named")
        << QStringList(withContent("@/big5.card", "big5.csv", "@/out/{n}.png") << "--encoding"
                                                                               << "Big5")
        << 0 << QString() << QStringList{"newyear-card: wrote 3 of 3 cards in"}
        << QStringList{"out/1.png", "out/2.png", "out/3.png"};
    // One --encoding for the list and the content: ASCII content reads alike in it.
    QTest::newRow("Shift_JIS list, named")
        << QStringList(withContent("@/braces.card", "sjis.csv", "@/out/{name}.png") << "--encoding"
                                                                                    << "Shift_JIS")
        << 0 << QString() << QStringList{"newyear-card: wrote 3 of 3 cards in"}
        << QStringList{QStringLiteral("out/山田太郎.png"), QStringLiteral("out/佐藤花子.png"),
                       QStringLiteral("out/鈴木一郎.png")};
    // Shards are counted from 0 and dealt out in turn: card n belongs to shard (n - 1) mod 3. Of
    // the seven cards, shard 1 gets 2 and 5. They keep their numbers in the whole list, and the
    // totals in the message are the shard's own.
    QTest::newRow("a shard") << QStringList(list("hostile.txt", "@/out/{n}.bmp") << "--shard"
                                                                                 << "1/3"
                                                                                 << "--jobs"
                                                                                 << "1")
                             << 0 << QString() << QStringList{"newyear-card: wrote 2 of 2 cards in"}
                             << QStringList{"out/2.bmp", "out/5.bmp"};
    // {n/2} is a whole-number division that groups cards into folders: 1/2 is 0, while 2/2 and 3/2
    // are both 1, so Anna goes to folder 0, Bob and Carl to folder 1.
    QTest::newRow("numbered folders")
        << list("three.txt", "@/out/{n/2}/{n}-{name}.png") << 0 << QString()
        << QStringList{"newyear-card: wrote 3 of 3 cards in"}
        << QStringList{"out/0/1-Anna.png", "out/1/2-Bob.png", "out/1/3-Carl.png"};
    QTest::newRow("numbered folders in a new folder")
        << list("three.txt", "@/new/a/b{n/2}/c/{n}.png") << 0 << QString()
        << QStringList{"newyear-card: wrote 3 of 3 cards in"}
        << QStringList{"new/a/b0/c/1.png", "new/a/b1/c/2.png", "new/a/b1/c/3.png"};
    // The folder follows from the number in the whole list, not from the place in the shard: 2/5
    // is 0 and 5/5 is 1. Shards run apart thus agree on where a card belongs.
    QTest::newRow("numbered folders of a shard")
        << QStringList(list("hostile.txt", "@/out/{n/5}/{n}.bmp") << "--shard"
                                                                  << "1/3")
        << 0 << QString() << QStringList{"newyear-card: wrote 2 of 2 cards in"}
        << QStringList{"out/0/2.bmp", "out/1/5.bmp"};
    // The name itself holds no placeholder, so cards sharing a folder clash: 2 and 3 both land in
    // folder 1. Card 1 has folder 0 to itself but is not written either.
    QTest::newRow("numbered folders, one file for several")
        << list("three.txt", "@/out/{n/2}/card.png") << 1 << QString()
        << QStringList{"newyear-card: @/three.txt: lines 2 and 3 would both write @/out/1/card.png"}
        << nothing;
    // A ".." after the numbered part would lead back out of the folder just named, so the pattern
    // is rejected before any card is made.
    QTest::newRow("numbered folder climbing out")
        << list("three.txt", "@/out/{n/2}/../{n}.png") << 2 << QString()
        << QStringList{"newyear-card: @/out/{n/2}/../{n}.png: the folders below a numbered one "
                       "must be names of their own, not . or .."}
        << nothing;
}

// The folder is put in for "@" in two ways: as it is in the arguments and in stdout's line, and
// through shownPaths() for stderr, where the program writes paths with native separators. value(0)
// gives an empty string when stdout is empty, which matches the rows expecting nothing there.
void tst_CommandLine::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QStringList, errors);
    QFETCH(QStringList, written);
    const QString folder = dir->path();
    const ProgramRun run = runProgram(replaced(arguments, folder), folder);
    QCOMPARE(run.status, status);
    QCOMPARE(run.out.value(0), QString(out).replace(QStringLiteral("@"), folder));
    expectErrors(run.errors, shownPaths(errors, folder));
    expectWritten(folder, fixtures, written);
}

// A list read from standard input, a card written to standard output.
void tst_CommandLine::standardStreams()
{
    const QString folder = dir->path();
    // Started directly, since runProgram() offers no way to feed standard input.
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(
        QStringLiteral(NEWYEAR_CARD_PROGRAM),
        replaced(renderArguments("@/content.card", "@/bg.png", "@/out/{n}-{name}.png"), folder)
            << "--recipients"
            << "-");
    QVERIFY(process.waitForStarted());
    process.write("Anna\nBob\n");
    // Ends the list. A reader of standard input cannot tell a pause from the end until the channel
    // is closed, so without this the run would wait for more names.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(120'000));
    QCOMPARE(process.exitCode(), 0);
    expectWritten(folder, fixtures, {"out/1-Anna.png", "out/2-Bob.png"});

    // With "-" as the output there is no extension to take the format from, so --format has to
    // name it.
    process.start(QStringLiteral(NEWYEAR_CARD_PROGRAM),
                  replaced(renderArguments("@/plain.card", "@/bg.png", "-"), folder) << "--format"
                                                                                     << "png");
    QVERIFY(process.waitForFinished(120'000));
    QCOMPARE(process.exitCode(), 0);
    QImage card;
    // The whole of stdout is decoded as the picture, and it is then compared pixel for pixel with
    // the card composed in this process. The composed card goes into the comparison as it is, so
    // it has to be in RGB888 already.
    QVERIFY2(card.loadFromData(process.readAllStandardOutput(), "PNG"), "no PNG on stdout");
    const std::optional<QImage> composed = composeCard(
        dir->filePath("plain.card"), dir->filePath("bg.png"),
        sampleFile(QStringLiteral("fonts/font.TTF")), QStringLiteral("red"), cardTextPixelSize);
    QVERIFY(composed);
    QVERIFY2(rgb888(card) == *composed, "the card on stdout is not the composed card");
}

// A card of a list that cannot be written is named, the others are still written, and the run
// fails.
void tst_CommandLine::aFailedCardFailsTheRunAlone()
{
    const QString folder = dir->path();
    // A folder at the second card's own name makes that card impossible to write while its
    // neighbours stay possible. mkpath() makes "out" on the way.
    QVERIFY(QDir(folder).mkpath(QStringLiteral("out/2-Bob.jpg")));
    // filesUnder() lists files only, so the folder at 2-Bob.jpg appears neither here nor in the
    // listing after the run. Its survival is stated by the message checked below.
    const QStringList fixturesAndFolder = filesUnder(folder);
    const ProgramRun run = runProgram(
        replaced(renderArguments("@/content.card", "@/bg.png", "@/out/{n}-{name}.jpg"), folder)
            << "--recipients" << dir->filePath("three.txt"),
        folder);
    QCOMPARE(run.status, 1);
    expectErrors(run.errors,
                 shownPaths({"newyear-card: @/out/2-Bob.jpg: a folder stands there, not a "
                             "file; it is left as it is",
                             "newyear-card: wrote 2 of 3 cards in"},
                            folder));
    expectWritten(folder, fixturesAndFolder, {"out/1-Anna.jpg", "out/3-Carl.jpg"});
}

// Covers backgrounds and outputs that go different ways through the program, to check that looking
// at a picture first and reading it afterwards does not open the file twice.
void tst_CommandLine::theBackgroundIsOpenedOnce_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("list"); // the options making a card per recipient

    const QImage picture = texturedPicture(300, 200, QImage::Format_RGB888);
    const QByteArray bmp = encodedPicture(picture, "bmp");
    // Converting to Indexed8 before encoding makes a PNG with a palette instead of one with a
    // colour per pixel.
    const QByteArray palette =
        encodedPicture(picture.convertToFormat(QImage::Format_Indexed8), "png");
    // An empty list of options means a single card; the other list holds "@", which the test
    // replaces once the folder exists.
    const QStringList one;
    const QStringList three{QStringLiteral("--recipients"), QStringLiteral("@/three.txt")};
    // Made whole once the band path has looked at them.
    QTest::newRow("BMP, JPEG card") << bmp << QStringLiteral("card.jpg") << one;
    QTest::newRow("palette PNG, JPEG card") << palette << QStringLiteral("card.jpg") << one;
    QTest::newRow("JPEG, JPEG card")
        << encodedPicture(picture, "jpeg") << QStringLiteral("card.jpg") << one;
    QTest::newRow("palette PNG, PNG card") << palette << QStringLiteral("card.png") << one;
    QTest::newRow("BMP, JPEG cards of a list") << bmp << QStringLiteral("{name}.jpg") << three;
}

void tst_CommandLine::theBackgroundIsOpenedOnce()
{
    SKIP_WITHOUT(FaultInjector::Preload);
    QFETCH(QByteArray, picture);
    QFETCH(QString, output);
    QFETCH(QStringList, list);
    const QDir folder(dir->path());
    // The file has no extension, so its format can be recognised only from its bytes. This one
    // name serves the BMP, PNG and JPEG rows alike.
    const QString background = writeTestFile(folder.filePath(QStringLiteral("picture")), picture);
    const QString tally = folder.filePath(QStringLiteral("opens"));
    // The variables tell the preloaded library which file to watch and where to keep its tally.
    // They reach only the child process, so opening the background in the test itself is not
    // counted.
    const QStringList counting{QStringLiteral("LD_PRELOAD=" OPEN_COUNT_LIBRARY),
                               QStringLiteral("NEWYEAR_COUNTED_FILE=") + background,
                               QStringLiteral("NEWYEAR_OPEN_COUNT=") + tally};
    const ProgramRun run =
        runProgram(renderArguments(folder.filePath(QStringLiteral("content.card")), background,
                                   folder.filePath(output))
                       << replaced(list, dir->path()),
                   dir->path(), counting);
    QCOMPARE(run.status, 0);
    // The tally's size in bytes is the count, not its content. Exactly 1 is asked for, in the row
    // with three recipients too: the cards of a list share one reading of the background.
    QCOMPARE(fileBytes(tally).size(), 1);
}

void tst_CommandLine::renderedCardEqualsTheWindowsCard_data()
{
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("color");
    QTest::newRow("sample picture, red")
        << sampleFile(QStringLiteral("bgimages/1.png")) << QStringLiteral("red");
    QTest::newRow("plain picture, blue") << QStringLiteral("@/bg.png") << QStringLiteral("blue");
}

// Makes the same card twice, by the program in its own process and by the window class in this
// one, and compares every pixel. Content, background, font and colour must be the same on both
// sides, or the comparison says nothing.
void tst_CommandLine::renderedCardEqualsTheWindowsCard()
{
    QFETCH(QString, background);
    QFETCH(QString, color);
    background.replace(QStringLiteral("@"), dir->path());
    const QString content = sampleFile(QStringLiteral("contents/1.card"));
    const QString output = dir->filePath(QStringLiteral("card.png"));
    const ProgramRun run = runProgram(QStringList(renderArguments(content, background, output))
                                          << QStringLiteral("--color") << color,
                                      dir->path());
    QCOMPARE(run.status, 0);

    newyearCardGUI window;
    // The window is driven as a user would drive it: paths filled in, the colour chosen in its
    // combo box, then generate(). These must be set before generate(), which makes the card from
    // them.
    setInputPaths(&window, content, background, sampleFile(QStringLiteral("fonts/font.TTF")));
    childNamed<QComboBox>(&window, "font_color_combobox")->setCurrentText(color);
    window.generate();
    QVERIFY(!window.cardImage().isNull());
    const QImage rendered = rgb888(QImage(output));
    // Comparing the sizes first gives a failure that shows both; the comparison of pixels could
    // only say that they differ.
    QCOMPARE(rendered.size(), window.cardImage().size());
    QVERIFY2(rendered == rgb888(window.cardImage()), "the pixels differ from the window's card");
}

void tst_CommandLine::recipientsCardEqualsComposedCard_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("extension");
    QTest::newRow("UTF-8 content") << QByteArray("UTF-8") << QStringLiteral("png");
    // The name is read as UTF-8 but must be drawn in the content's own encoding.
    QTest::newRow("GB18030 content") << QByteArray("GB18030") << QStringLiteral("png");
    // JPEG cards are encoded anew only under their text, to the bytes of the whole card.
    QTest::newRow("JPEG cards") << QByteArray("UTF-8") << QStringLiteral("jpg");
}

void tst_CommandLine::recipientsCardEqualsComposedCard()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QString, extension);
    QTextCodec *const codec = QTextCodec::codecForName(encoding);
    const QDir folder(dir->path());
    const QString background = sampleFile(QStringLiteral("bgimages/1.png"));
    const QString name = QStringLiteral("王小明");
    // %1 stands twice and arg() fills both places. Filled with "{name}" it is the content for the
    // program; filled with the real name it is the finished text for composeCard(), so both cards
    // come from one source.
    const QString text = QStringLiteral("亲爱的%1：\n新年快乐！\n%1，万事如意\n朋友敬上");
    const QString content = writeTestFile(folder.filePath(QStringLiteral("encoded.card")),
                                          codec->fromUnicode(text.arg("{name}")));
    // On one thread the second card is drawn where the first was, whose longer name must not
    // show through.
    writeTestFile(folder.filePath(QStringLiteral("two.txt")),
                  QStringLiteral("欧阳娜娜娜娜娜娜\n%1").arg(name).toUtf8());
    // The list is in UTF-8 whatever encoding the content has, so in the GB18030 row the two files
    // of one run differ in encoding.
    const ProgramRun run =
        runProgram(QStringList(renderArguments(content, background,
                                               folder.filePath("out/{name}." + extension)))
                       << QStringLiteral("--recipients") << folder.filePath("two.txt")
                       << QStringLiteral("--jobs") << QStringLiteral("1"),
                   dir->path());
    QCOMPARE(run.status, 0);

    // The reference card: the name already stands in the content, in the same encoding, so no
    // placeholder is involved in composing it.
    const QString named = writeTestFile(folder.filePath(QStringLiteral("named.card")),
                                        codec->fromUnicode(text.arg(name)));
    const std::optional<QImage> composed =
        composeCard(named, background, sampleFile(QStringLiteral("fonts/font.TTF")),
                    QStringLiteral("red"), cardTextPixelSize);
    QVERIFY(composed);
    const QString cardPath = folder.filePath(QStringLiteral("out/王小明.") + extension);
    const QImage written(cardPath);
    // Only for PNG, which keeps pixels exactly. A JPEG read back differs from the picture it was
    // made from, so that row relies on the comparison of file bytes below.
    if (extension == QLatin1String("png"))
        QVERIFY2(rgb888(written) == *composed,
                 "the recipient's card differs from the composed card");
    // Every byte of the file too, once the resolution is the one a process without a screen
    // gives pictures.
    QImage expected = *composed;
    // The resolution is stored in the file, so a different value would change its bytes although
    // the pixels agree. It is set on a copy, then writeCard() encodes the reference with the same
    // code path a single card takes.
    expected.setDotsPerMeterX(written.dotsPerMeterX());
    expected.setDotsPerMeterY(written.dotsPerMeterY());
    const QString expectedPath = folder.filePath(QStringLiteral("composed.") + extension);
    QCOMPARE(writeCard(expected, expectedPath).outcome, CardWriteResult::Outcome::Written);
    QVERIFY2(fileBytes(cardPath) == fileBytes(expectedPath),
             "the recipient's card differs from the composed card's file");
    // The checks above would also pass if neither side had drawn any text, so the card is compared
    // with the bare background as well.
    QVERIFY2(rgb888(written) != rgb888(QImage(background)), "no text was drawn");
}

void tst_CommandLine::shardsTogetherMakeTheWholeList()
{
    const QString folder = dir->path();
    // With two shards, "0/2" makes cards 1 and 3 and "1/2" makes card 2. Both runs write into one
    // folder, where the second must leave the first one's cards alone.
    for (const QString shard : {"0/2", "1/2"}) {
        const ProgramRun run = runProgram(
            replaced(renderArguments("@/content.card", "@/bg.png", "@/out/{n}-{name}.png"), folder)
                << "--recipients" << dir->filePath("three.txt") << "--shard" << shard,
            folder);
        QCOMPARE(run.status, 0);
    }
    QStringList left = filesUnder(folder);
    for (const QString &fixture : fixtures)
        left.removeOne(fixture);
    // Exactly these three names: a card left out, made by both under different numbers, or
    // numbered anew within its shard would change the list.
    QCOMPARE(left, (QStringList{"out/1-Anna.png", "out/2-Bob.png", "out/3-Carl.png"}));
}

// Two outcomes are expected. A link at the card's name gives way to a real file and the run
// succeeds; a FIFO is left standing and the run fails.
void tst_CommandLine::cardsStayInTheirFolder_data()
{
    QTest::addColumn<QString>("output");   // @ is the test's folder
    QTest::addColumn<QString>("occupant"); // what stands at out/2-Bob.png, or out/card.png
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error"); // stderr's first line
    // The pattern for a list and the path for a single card, since both ways of writing must keep
    // the rule. The test tells them apart by the {name} in the text.
    const QString list = QStringLiteral("@/out/{n}-{name}.png");
    const QString one = QStringLiteral("@/out/card.png");
    QTest::newRow("link to a file outside") << list << "link outside" << 0 << QString();
    QTest::newRow("dangling link") << list << "dangling link" << 0 << QString();
    QTest::newRow("link to a device") << list << "link to device" << 0 << QString();
    QTest::newRow("FIFO") << list << "fifo" << 1
                          << "newyear-card: @/out/2-Bob.png: a FIFO stands there, not a file; it "
                             "is left as it is";
    QTest::newRow("one card, link to a file outside") << one << "link outside" << 0 << QString();
    QTest::newRow("one card, FIFO")
        << one << "fifo" << 1
        << "newyear-card: @/out/card.png: a FIFO stands there, not a file; it is left as it is";
    // The temporary name of a card's file must fit beside the longest name a list gives.
    QTest::newRow("long name made again") << list << "earlier run" << 0 << QString();
}

// Whatever stands at a card's name, the card is made in the folder its pattern names or not at
// all, and nothing outside that folder changes.
void tst_CommandLine::cardsStayInTheirFolder()
{
    QFETCH(QString, output);
    QFETCH(QString, occupant);
    QFETCH(int, status);
    QFETCH(QString, error);
    const QDir folder(dir->path());
    const bool list = output.contains("{name}");
    // The occupied name belongs to Bob, the middle one of three, so there is a card to make before
    // it and another after it. The last name is the long one, whose file has the least room for a
    // temporary name.
    const QString names =
        writeTestFile(folder.filePath("names.txt"), ("Anna\nBob\n" + longName()).toUtf8());
    QStringList arguments =
        replaced(renderArguments("@/content.card", "@/bg.png", output), dir->path());
    if (list)
        arguments << "--recipients" << names << "--jobs"
                  << "1";
    QVERIFY(folder.mkdir("out"));
    // Stands beside "out", not in it, with a known text that is compared after the run.
    const QString victim = writeTestFile(folder.filePath("victim"), "someone else's file");
    const QString card = folder.filePath(list ? "out/2-Bob.png" : "out/card.png");
    // The earlier run is a real one with the same arguments, so the second finds its own cards in
    // place, the one with the long name among them. Other occupants are put there by a helper, and
    // the row is skipped on a system that cannot have such a thing.
    if (occupant == "earlier run") {
        QCOMPARE(runProgram(arguments, dir->path()).status, 0);
    } else if (!occupant.isEmpty()) {
        SKIP_WITHOUT(injectorOfOccupant(occupant));
        QVERIFY(placeOccupant(card, occupant));
    }

    const ProgramRun run = runProgram(arguments, dir->path());
    QCOMPARE(run.status, status);
    // Rows with an error compare the whole first line. List rows without one must report all three
    // cards, the one at the occupied name included.
    if (!error.isEmpty())
        QCOMPARE(run.errors.value(0), shownPaths({error}, dir->path()).value(0));
    else if (list)
        QVERIFY2(run.errors.value(0).startsWith("newyear-card: wrote 3 of 3 cards"),
                 qPrintable(run.errors.join('\n')));
    // Together these two checks catch a write that left the folder: the text of an existing file
    // must be unchanged, and no file named "created" may have appeared.
    QCOMPARE(fileBytes(victim), QByteArray("someone else's file"));
    QVERIFY2(!QFileInfo::exists(folder.filePath("created")), "a file was made outside the folder");
    // entryKind() must say "file", because reading a picture through a link would succeed as well
    // and hide that the link is still there. The FIFO that stays behind in the failing rows counts
    // as an entry in the listing below, which is why the expected number does not depend on the
    // status.
    if (status == 0)
        QVERIFY2(entryKind(card) == "file" && !QImage(card).isNull(), "the card is not a file");
    else
        QCOMPARE(entryKind(card), QStringLiteral("fifo"));
    // Nothing else is left beside the cards: no temporary file.
    QCOMPARE(QDir(folder.filePath("out"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden)
                 .size(),
             list ? 3 : 1);
}

// Here "@" is the display of the X server started for the row, not a folder. The expected text is
// a piece of xwininfo's listing: size and position, or the title in quotes.
void tst_CommandLine::windowArgumentsAreReadAfterQt_data()
{
    QTest::addColumn<QStringList>("arguments"); // @ is the display
    QTest::addColumn<bool>("displayVariable");  // DISPLAY names the display
    QTest::addColumn<QString>("window");        // what xwininfo shows of the open window

    QTest::newRow("no arguments") << QStringList() << true << QStringLiteral("600x500+");
    // 0x21 is the default visual of Xvfb's screen; Qt itself crashes on an id the screen lacks.
    QTest::newRow("-visual") << QStringList{"-visual", "0x21"} << true
                             << QStringLiteral("600x500+");
    QTest::newRow("-display") << QStringList{"-display", "@"} << false
                              << QStringLiteral("600x500+");
    // The position can be compared exactly because no window manager is running that could move
    // the window.
    QTest::newRow("-geometry") << QStringList{"-geometry", "+30+40"} << true
                               << QStringLiteral("600x500+30+40");
    QTest::newRow("--display and -title") << QStringList{"--display", "@", "-title", "贺卡"}
                                          << false << QStringLiteral("\"贺卡\": (");
    // What is neither Qt's, a command nor a file is ignored, and the window opens.
    QTest::newRow("--bogus") << QStringList{"-visual", "0x21", "--bogus"} << true
                             << QStringLiteral("600x500+");
    QTest::newRow("-foo") << QStringList{"-foo"} << true << QStringLiteral("600x500+");
    QTest::newRow("hello") << QStringList{"hello"} << true << QStringLiteral("600x500+");
    QTest::newRow("a file") << QStringList{"-visual", "0x21", "content.card"} << true
                            << QStringLiteral("600x500+");
    QTest::newRow("render option without render")
        << QStringList{"--content", "content.card"} << true << QStringLiteral("600x500+");
    // After Qt's options, render is not taken as the command: the window is expected to open just
    // as with any other word.
    QTest::newRow("render after Qt's options")
        << QStringList{"-display", "@", "render"} << false << QStringLiteral("600x500+");
}

// Without a command, Qt and its X11 platform take their options first, whatever they are, and
// the window opens whatever they leave.
void tst_CommandLine::windowArgumentsAreReadAfterQt()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, displayVariable);
    QFETCH(QString, window);
    if (!canWatchWindows())
        QSKIP("needs Xvfb and xwininfo");
    // Declared before the program so that it is destroyed after it; the window's display must not
    // go away first.
    const XServer server;
    QVERIFY2(!server.name.isEmpty(), "Xvfb did not start");

    QProcess program;
    // Without the option, a display of that name would fail the window.
    program.setProcessEnvironment(
        onDisplay(displayVariable ? server.name : QStringLiteral(":none")));
    program.setWorkingDirectory(dir->path());
    // Puts the display's name, such as ":99", into the arguments that carry "@".
    arguments.replaceInStrings(QStringLiteral("@"), server.name);
    program.start(QStringLiteral(NEWYEAR_CARD_PROGRAM), arguments);
    QVERIFY(program.waitForStarted());

    QString shown;
    // Looks for the window about every 200 ms for up to a minute. waitForFinished() serves as the
    // pause and returns true as soon as the program ends, so an early exit stops the loop without
    // another look at the display.
    const QDeadlineTimer deadline(60'000);
    while (!shown.contains(window) && program.state() == QProcess::Running &&
           !deadline.hasExpired())
        if (!program.waitForFinished(200))
            shown = windowsOn(server.name);
    // Errors are collected and the program is ended before the result is checked, so a failure
    // report holds both what the program said and what the display showed.
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    program.terminate();
    program.waitForFinished();
    QVERIFY2(shown.contains(window), qPrintable(errors + shown));
}

// The window with its sample card and icon needs no image plugin: loading all of them, with the
// libraries they pull in, is a tenth of a start.
void tst_CommandLine::windowStartsWithoutImagePlugins()
{
    if (!canWatchWindows())
        QSKIP("needs Xvfb and xwininfo");
    const XServer server;
    QVERIFY2(!server.name.isEmpty(), "Xvfb did not start");
    QProcess program;
    program.setProcessEnvironment(onDisplay(server.name));
    // Started where the sample card and its icon are, as the menu starts it.
    for (const char *folder : {"contents", "bgimages", "fonts", "icon"})
        QVERIFY(linkOrCopy(sampleFile(QLatin1String(folder)),
                           QDir(dir->path()).filePath(QLatin1String(folder))));
    program.setWorkingDirectory(dir->path());
    // Once, under the sanitizers with the bad-input test running beside it, the window was gone
    // before it mapped; a second start tells a loaded machine from a program that cannot start.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        program.start(QStringLiteral(NEWYEAR_CARD_PROGRAM), QStringList());
        QVERIFY(program.waitForStarted());
        const QDeadlineTimer deadline(60'000);
        // The pause is again waitForFinished(), which lets the state change to "not running" if
        // the program ends before its window appears.
        while (!windowsOn(server.name).contains(QStringLiteral("600x500+")) &&
               program.state() == QProcess::Running && !deadline.hasExpired())
            program.waitForFinished(200);
        if (program.state() == QProcess::Running)
            break;
        const QString ended = QStringLiteral("the window ended with status %1: %2")
                                  .arg(program.exitCode())
                                  .arg(QString::fromUtf8(program.readAllStandardError()));
        // The first early end is only logged with its status and messages; the second one fails
        // the test.
        QVERIFY2(attempt == 1, qPrintable(ended));
        qWarning("%s", qPrintable(ended));
    }
    // Linux lists there each file mapped into the process, shared libraries included. The file
    // exists only while the process runs, so it is read in full before terminate().
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    const bool read = maps.open(QIODevice::ReadOnly);
    const QByteArray mapped = maps.readAll();
    program.terminate();
    program.waitForFinished();
    // Checked after the program has been stopped. An unreadable or empty map would contain no
    // plugin lines and look like success, so that is excluded first.
    QVERIFY(read && !mapped.isEmpty());
    QByteArrayList plugins;
    // Qt keeps its image plugins in a folder named imageformats, so a mapped path with that folder
    // in it means a plugin was loaded. The failure message lists those lines.
    for (const QByteArray &line : mapped.split('\n'))
        if (line.contains("/imageformats/"))
            plugins << line;
    QVERIFY2(plugins.isEmpty(), plugins.join('\n').constData());
}

void tst_CommandLine::windowWithoutADisplaySaysSo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("variables"); // NAME=value
    QTest::addColumn<QString>("error");         // the first stderr line; all of it for the display
    // The whole of stderr in the rows that expect it, ending included. The unknown platform is the
    // exception: there Qt speaks first, and only the start of its line is compared.
    const QString noDisplay = QStringLiteral(
        "newyear-card: no display to open the window on; \"newyear-card render --help\" makes "
        "cards without one");
    QTest::newRow("no arguments") << QStringList() << QStringList() << noDisplay;
    QTest::newRow("--bogus") << QStringList{"--bogus"} << QStringList() << noDisplay;
    QTest::newRow("-foo") << QStringList{"-foo"} << QStringList() << noDisplay;
    QTest::newRow("hello") << QStringList{"hello"} << QStringList() << noDisplay;
    QTest::newRow("a file") << QStringList{"content.card"} << QStringList() << noDisplay;
    QTest::newRow("Wayland session without a compositor")
        << QStringList() << QStringList{"XDG_SESSION_TYPE=wayland"} << noDisplay;
    // Named, but no server answers there: Qt's plugin fails to connect.
    QTest::newRow("display without a server")
        << QStringList() << QStringList{"DISPLAY=:none"} << noDisplay;
    QTest::newRow("-display without a server")
        << QStringList{"-display", ":none"} << QStringList() << noDisplay;
    // A platform that needs no display but is not there: Qt says why, without aborting.
    QTest::newRow("unknown platform")
        << QStringList() << QStringList{"QT_QPA_PLATFORM=bogus"}
        << QStringLiteral("qt.qpa.plugin: Could not find the Qt platform plugin \"bogus\"");
}

// Without a display the window cannot open: one line says so and how to make cards instead, and
// the exit status is 1, with no abort and no core dump.
void tst_CommandLine::windowWithoutADisplaySaysSo()
{
    SKIP_WITHOUT(FaultInjector::DisplayServer);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, variables);
    QFETCH(QString, error);
    // runProgram() takes the display away, then `variables` may name one or a platform again. The
    // working folder holds content.card, so the row passing that file names one that exists.
    const ProgramRun run = runProgram(arguments, dir->path(), variables);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QStringList());
    QVERIFY2(!run.errors.isEmpty() && run.errors.first().startsWith(error),
             qPrintable(run.errors.join('\n')));
    // The program's own message must be the only line, so chatter from Qt about plugins it could
    // not load fails the row too. When Qt's message is the expected one, further lines may follow
    // it.
    if (error.startsWith(QStringLiteral("newyear-card:")))
        QCOMPARE(run.errors, QStringList{error});
}

// The manifests are written out byte for byte, CRLF line ends included. A field is quoted only if
// it needs it: "Smith, Ann" and its path for the comma, Mr "Big" for its quotes, which are
// doubled. The line break in the second name is a space here, so that field stays bare. An empty
// reason still leaves its comma at the end of the line.
void tst_CommandLine::manifestListsEveryCard_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QStringList>("folders"); // made before the run, where a card would go
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("manifest");

    QTest::newRow("every card written, fields quoted")
        << QStringList() << QStringList() << 0
        << QByteArray("n,name,title,path,outcome,reason\r\n"
                      "1,\"Smith, Ann\",Dr,\"out/1-Smith, Ann.png\",written,\r\n"
                      "2,Bob Jr,\"Mr \"\"Big\"\"\",out/2-Bob Jr.png,written,\r\n");
    QTest::newRow("a card that fails says why")
        << QStringList() << QStringList{"out/2-Bob Jr.png"} << 1
        << QByteArray("n,name,title,path,outcome,reason\r\n"
                      "1,\"Smith, Ann\",Dr,\"out/1-Smith, Ann.png\",written,\r\n"
                      "2,Bob Jr,\"Mr \"\"Big\"\"\",out/2-Bob Jr.png,failed,"
                      "\"a folder stands there, not a file; it is left as it is\"\r\n");
    // Shard 1 of 2 holds card 2 alone. The header is written all the same, and n stays 2, so lists
    // from several shards can be told apart and joined by number.
    QTest::newRow("a shard lists its own cards")
        << QStringList{"--shard", "1/2"} << QStringList() << 0
        << QByteArray("n,name,title,path,outcome,reason\r\n"
                      "2,Bob Jr,\"Mr \"\"Big\"\"\",out/2-Bob Jr.png,written,\r\n");
}

// Compares the manifest as bytes after runs that succeed, fail in part, or cover one shard. The
// older file put in its place is 4096 bytes long, far longer than the new ones, so a manifest
// written over it without cutting the rest would leave a tail of "x".
void tst_CommandLine::manifestListsEveryCard()
{
    QFETCH(QStringList, extra);
    QFETCH(QStringList, folders);
    QFETCH(int, status);
    QFETCH(QByteArray, manifest);
    const QString folder = dir->path();
    // A folder made under a card's own file name makes that card fail, while the run goes on and
    // must record the reason.
    for (const QString &made : folders)
        QVERIFY(QDir(folder).mkpath(made));
    // An older manifest is replaced whole.
    writeTestFile(dir->filePath(QStringLiteral("sent.csv")), QByteArray(4096, 'x'));
    // Relative paths, so that the manifest's paths are the ones given.
    const ProgramRun run = runProgram(
        QStringList(renderArguments(QStringLiteral("content.card"), QStringLiteral("bg.png"),
                                    QStringLiteral("out/{n}-{name}.png")))
            << "--recipients"
            << "people.csv"
            << "--list-format"
            << "csv"
            << "--manifest"
            << "sent.csv" << extra,
        folder);
    QCOMPARE(run.status, status);
    // Also checked when the run fails: the row with the folder expects status 1 and a complete
    // manifest.
    QCOMPARE(fileBytes(dir->filePath(QStringLiteral("sent.csv"))), manifest);
}

void tst_CommandLine::listsUnderAMemoryLimit_data()
{
    QTest::addColumn<QString>("picture"); // 6000 x 4000: a card takes 72 MB
    QTest::addColumn<int>("names");
    QTest::addColumn<QStringList>("extra");
    // Files expected in "out". For the long list the shard decides: 0/100000 takes entries 1,
    // 100001 and so on up to 1400001, which makes 15 of the 1,500,000.
    QTest::addColumn<int>("cards");

    // Eight cards at once do not fit in 1 GB; those that ran out are made again one at a time.
    QTest::newRow("eight jobs on a photo")
        << QStringLiteral("photo") << 16 << QStringList{"--jobs", "8"} << 16;
    QTest::newRow("default jobs on a photo")
        << QStringLiteral("photo") << 16 << QStringList() << 16;
    // 20 MB of names, held compactly; a shard of a few cards keeps the run short.
    QTest::newRow("a 20 MB list") << QStringLiteral("small") << 1'500'000
                                  << QStringList{"--shard", "0/100000"} << 15;
}

void tst_CommandLine::listsUnderAMemoryLimit()
{
    SKIP_WITHOUT(FaultInjector::ResourceLimit);
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves far more address space than the limit");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    // Asked separately from defined(__has_feature), because a preprocessor without that feature
    // could not parse the call if both stood in one condition.
    QSKIP("AddressSanitizer reserves far more address space than the limit");
#endif
#endif
    QFETCH(QString, picture);
    QFETCH(int, names);
    QFETCH(QStringList, extra);
    QFETCH(int, cards);
    const QDir folder(dir->path());
    // The large photo is encoded only for the rows that use it; the long list takes the small
    // background, so that its names are what fills the memory.
    const QString background =
        picture == QLatin1String("photo")
            ? writeTestPicture(folder.filePath(QStringLiteral("photo.png")),
                               filledPicture(6000, 4000, qRgb(200, 180, 150)), "png")
            : folder.filePath(QStringLiteral("bg.png"));
    QByteArray list;
    for (int index = 0; index < names; ++index)
        list += "Recipient " + QByteArray::number(index) + '\n';
    writeTestFile(folder.filePath(QStringLiteral("names.txt")), list);

    QProcess process;
    process.setWorkingDirectory(dir->path());
    // prlimit sets the limit and then becomes the program, so the exit status seen here is the
    // program's. 1073741824 bytes are 1024 x 1024 x 1024, a limit on address space, not on memory
    // in use. "--" ends prlimit's own options; without it the program's options could be taken for
    // its own.
    process.start(QStringLiteral("prlimit"),
                  QStringList{QStringLiteral("--as=1073741824"), QStringLiteral("--"),
                              QStringLiteral(NEWYEAR_CARD_PROGRAM)}
                      << renderArguments(folder.filePath(QStringLiteral("content.card")),
                                         background, folder.filePath(QStringLiteral("out/{n}.jpg")))
                      << QStringLiteral("--recipients")
                      << folder.filePath(QStringLiteral("names.txt")) << extra);
    QVERIFY2(process.waitForFinished(300'000), "the run did not end");
    // Two ways to fail: ending by a signal, as after an allocation that nobody handled, and ending
    // normally with an error status.
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             process.readAllStandardError().constData());
    QCOMPARE(QDir(folder.filePath(QStringLiteral("out"))).entryList(QDir::Files).size(), cards);
}

void tst_CommandLine::skipExistingKeepsMadeCards()
{
    const QDir folder(dir->path());
    const QStringList arguments =
        replaced(renderArguments("@/content.card", "@/bg.png", "@/out/{n}-{name}.png"), dir->path())
        << "--recipients" << folder.filePath("three.txt") << "--skip-existing";
    // The option is there in the first run too. Nothing exists yet, so nothing is skipped and all
    // three cards are made.
    QCOMPARE(runProgram(arguments, dir->path()).status, 0);
    // A card made before stays as it is, whatever it holds; a missing one is made.
    const QString kept = writeTestFile(folder.filePath("out/2-Bob.png"), "made before");
    // Now one card is untouched, one holds other bytes and one is gone. The second run should make
    // Carl's alone: 1 of 3 written, 2 skipped.
    QVERIFY(QFile::remove(folder.filePath("out/3-Carl.png")));

    const ProgramRun run = runProgram(arguments, dir->path());
    QCOMPARE(run.status, 0);
    // Start and end of the line are compared separately, as the part between them varies from run
    // to run.
    QVERIFY2(run.errors.value(0).startsWith("newyear-card: wrote 1 of 3 cards in") &&
                 run.errors.value(0).endsWith("; 2 skipped, their files already there"),
             qPrintable(run.errors.join('\n')));
    QCOMPARE(fileBytes(kept), QByteArray("made before"));
    QVERIFY(!QImage(folder.filePath("out/3-Carl.png")).isNull());
}

// Each row gives the content and background to read, the options, and the stderr lines expected in
// order. The notices are the same with and without --strict; what changes is the extra line after
// them, the status, and that no card is made.
void tst_CommandLine::noticesGoToStderr_data()
{
    QTest::addColumn<QByteArray>("content"); // in @/read.card
    QTest::addColumn<bool>("turned");        // the background has an orientation tag
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("errors"); // how stderr's lines start
    QTest::addColumn<int>("cards");

    const QByteArray utf8 = QStringLiteral("亲爱的{name}：\n新年快乐").toUtf8();
    const QByteArray gb18030 = QByteArray("\xD0\xC2\xC4\xEA{name}");
    // Only the start of the notice, as the test compares with startsWith(). The order within a row
    // matters: notices come first, then the line that sums up the run.
    const QString gbNotice = "newyear-card: notice: @/read.card: not UTF-8; read as GB18030";
    const QString turnNotice = "newyear-card: notice: @/turned.jpg: has an orientation tag; the "
                               "picture is used as stored, not turned";
    const QString strictLine = "newyear-card: no card made: --strict turns notices into failures";
    const QStringList list{"--recipients", "@/three.txt", "--output", "@/out/{n}.png"};
    const QStringList one{"--output", "@/out/card.png"};
    const QString wrote = "newyear-card: wrote 3 of 3 cards in";

    // With nothing to report --strict changes nothing: no stderr line, status 0, one card.
    QTest::newRow("plain, strict")
        << utf8 << false << (QStringList(one) << "--strict") << 0 << QStringList() << 1;
    QTest::newRow("GB18030") << gb18030 << false << one << 0 << QStringList{gbNotice} << 1;
    QTest::newRow("GB18030, strict") << gb18030 << false << (QStringList(one) << "--strict") << 1
                                     << QStringList{gbNotice, strictLine} << 0;
    QTest::newRow("a byte not UTF-8")
        << QByteArray("A\xFF{name}") << false << one << 0
        << QStringList{"newyear-card: notice: @/read.card: not UTF-8; read as windows-1252"} << 1;
    // Naming the encoding does not silence everything: bytes that are invalid in it are replaced,
    // and that is still worth a notice, though the run succeeds.
    QTest::newRow("named, bytes not valid in it")
        << QByteArray("A\xFF{name}") << false
        << (QStringList(one) << "--encoding"
                             << "UTF-8")
        << 0
        << QStringList{"newyear-card: notice: @/read.card: read as UTF-8; bytes not valid in it "
                       "become U+FFFD"}
        << 1;
    QTest::newRow("orientation tag") << utf8 << true << one << 0 << QStringList{turnNotice} << 1;
    const QStringList jpegCard{"--output", "@/out/card.jpg"};
    QTest::newRow("orientation tag, JPEG card")
        << utf8 << true << jpegCard << 0 << QStringList{turnNotice} << 1;
    QTest::newRow("orientation tag, JPEG card, strict")
        << utf8 << true << (QStringList(jpegCard) << "--strict") << 1
        << QStringList{turnNotice, strictLine} << 0;
    QTest::newRow("list, GB18030")
        << gb18030 << false << list << 0 << QStringList{gbNotice, wrote} << 3;
    // Here content and background are in order and the notice concerns the list. Under --strict
    // that is enough to stop all its cards, the one for the readable first name as well.
    QTest::newRow("list with invalid bytes, strict")
        << utf8 << false
        << QStringList{"--recipients", "@/invalid.txt", "--output", "@/out/{n}.png", "--strict"}
        << 1
        << QStringList{"newyear-card: notice: @/invalid.txt: not UTF-8; read as windows-1252",
                       strictLine}
        << 0;
    QTest::newRow("list, orientation tag, strict")
        << utf8 << true << (QStringList(list) << "--strict") << 1
        << QStringList{turnNotice, strictLine} << 0;
}

// What the window says about a card in its message strip, the command line says on stderr.
void tst_CommandLine::noticesGoToStderr()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, turned);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QStringList, errors);
    QFETCH(int, cards);
    const QDir folder(dir->path());
    // The single-card rows need the folder to exist, since the program makes folders only for the
    // patterns of a list. It also lets the count at the end work when no card was made.
    QVERIFY(folder.mkdir("out"));
    writeTestFile(folder.filePath("read.card"), content);
    writeTestFile(folder.filePath("invalid.txt"), "Anna\n\xFF\xFF\n");
    writeTestFile(folder.filePath("turned.jpg"),
                  turnedJpeg(filledPicture(300, 200, qRgb(200, 200, 240))));
    // Written out here because the output option belongs to the row: some rows want one card,
    // others a card per recipient.
    const QStringList arguments{"render",
                                "--content",
                                "@/read.card",
                                "--background",
                                turned ? "@/turned.jpg" : "@/bg.png",
                                "--font",
                                sampleFile("fonts/font.TTF")};
    const ProgramRun run = runProgram(replaced(arguments + options, dir->path()), dir->path());
    QCOMPARE(run.status, status);
    QCOMPARE(run.errors.size(), errors.size());
    // Each expected start gets its path in the form messages use before it is compared. The equal
    // counts checked just above keep at(i) in range.
    for (int i = 0; i < errors.size(); ++i)
        QVERIFY2(run.errors.at(i).startsWith(shownPaths({errors.at(i)}, dir->path()).value(0)),
                 qPrintable(run.errors.join('\n')));
    QCOMPARE(QDir(folder.filePath("out")).entryList(QDir::Files).size(), cards);
}

// The name is what the last stderr line must mention; the number also decides the expected exit
// status.
void tst_CommandLine::stopSignalLeavesNoTemporaryFile_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::newRow("SIGTERM") << int(SIGTERM) << "SIGTERM";
    QTest::newRow("SIGINT") << int(SIGINT) << "SIGINT";
}

// A scheduler stops a task with SIGTERM. Where the file system has no unnamed files, cards are
// written under temporary names; stopped while some are, the run finishes the cards in flight,
// leaves no temporary file and says how far it came.
void tst_CommandLine::stopSignalLeavesNoTemporaryFile()
{
    SKIP_WITHOUT(FaultInjector::Signal);
    QFETCH(int, signal);
    QFETCH(QString, name);
    const QDir folder(dir->path());
    // Pictures whose every pixel differs take long enough to compress to catch in flight.
    writeTestPicture(folder.filePath("busy.png"), texturedPicture(1200, 900, QImage::Format_RGB32),
                     "png");
    // Far more cards than two jobs can finish before the signal arrives, so the run is stopped in
    // the middle.
    QByteArray names;
    for (int i = 0; i < 500; ++i)
        names += "Name" + QByteArray::number(i) + '\n';
    writeTestFile(folder.filePath("many.txt"), names);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Preloaded so that cards are written under temporary names in the folder, which the wait
    // below can see.
    environment.insert("LD_PRELOAD", NO_TMPFILE_LIBRARY);
    process.setProcessEnvironment(environment);
    process.start(
        NEWYEAR_CARD_PROGRAM,
        replaced(renderArguments("@/content.card", "@/busy.png", "@/out/{n}.png"), dir->path())
            << "--recipients" << folder.filePath("many.txt") << "--jobs"
            << "2");
    QVERIFY(process.waitForStarted());
    // A temporary name is the card's name with a dot and six letters or digits after it, such as
    // "12.png.aB3dE9". The "$" keeps finished cards, which end in ".png", from matching.
    const QRegularExpression temporary(QStringLiteral("\\.png\\.[A-Za-z0-9]{6}$"));
    // Lists the folder anew at each call, so that it can be polled. Before the program has made
    // "out" the list is simply empty. Hidden files are included, in case a temporary name begins
    // with a dot.
    const auto temporaries = [&] {
        return QDir(folder.filePath("out"))
            .entryList(QDir::Files | QDir::Hidden | QDir::System)
            .filter(temporary);
    };
    QElapsedTimer clock;
    clock.start();
    // Polls every 2 ms, since a temporary name lasts only as long as its card is being written.
    // The loop also ends if the program does, or after a minute.
    while (temporaries().isEmpty() && clock.elapsed() < 60'000 &&
           process.state() == QProcess::Running)
        QThread::msleep(2);
    QVERIFY2(!temporaries().isEmpty(), "no card was seen under a temporary name");
    QVERIFY(signalProcess(process.processId(), signal));

    QVERIFY(process.waitForFinished(60'000));
    // A process killed by the signal would not count as a normal exit. This shows that the program
    // caught the signal and ended by itself, with the status shells use for it: 128 + 15 = 143 for
    // SIGTERM, 128 + 2 = 130 for SIGINT.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 128 + signal);
    const QStringList errors = linesOf(process.readAllStandardError());
    // With no output at all the index is -1, for which value() gives an empty string, so the check
    // fails with a message instead of reading outside the list.
    QVERIFY2(errors.value(errors.size() - 1).contains("stopped by " + name),
             qPrintable(errors.join('\n')));
    QCOMPARE(temporaries(), QStringList());
    const QStringList cards = QDir(folder.filePath("out")).entryList(QDir::Files);
    // If all 500 were there the signal would have had no effect, and the checks before this one
    // would prove nothing.
    QVERIFY2(cards.size() < 500, "the run was not stopped");
    // A card that bears its final name must be complete: reading each one back has to give the
    // size of the background. A file cut off so early that it cannot be read would give an empty
    // size.
    for (const QString &card : cards)
        QCOMPARE(QImage(folder.filePath("out/" + card)).size(), QSize(1200, 900));
}

// Makes the application object that the window in renderedCardEqualsTheWindowsCard() needs in this
// process, then runs the slots. The moc output is included after it because the class with
// Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
