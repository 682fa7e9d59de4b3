// SPDX-License-Identifier: MIT
#include "rendering/output/cardwriter.h"
#include "tests/pdffiles.h"
#include "tests/sanitizer.h"
#include "tests/systemfaults.h"
#include "tests/testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>
#include <csignal>
#include <memory>

// Most tests run the built program as a separate process, then read back the files it left. Qt
// calls init() before each test and each data row, so every one starts in a new folder with the
// same input files and nothing left by the one before.
class tst_PdfCards : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cardPdfIsTheCardAtItsResolution_data();
    void cardPdfIsTheCardAtItsResolution();
    void listIntoOnePdfKeepsListOrder();
    void shardsWriteAPdfEach();
    void singlePdfRefusals_data();
    void singlePdfRefusals();
    void stoppedListLeavesNoPdf();
    void listShortOfMemoryEndsWithALine_data();
    void listShortOfMemoryEndsWithALine();
    void savedPdfIsThePrintReadyCard();

private:
    struct Run
    {
        // Stays -1 when the program could not be started, ran out of time or crashed, so such an
        // end never passes for an exit code a test expects.
        int status = -1;
        QString errors;
    };
    // `output` is taken within the test's folder, while `background` is passed on as it stands.
    // The `extra` arguments come last on the command line.
    Run render(const QString &background, const QString &output,
               const QStringList &extra = QStringList()) const;
    // Runs `program` in the test's folder until it ends.
    Run run(const QString &program, const QStringList &arguments) const;

    // Replaced by init(); giving up the old object removes its folder with all that a test wrote
    // there.
    std::unique_ptr<QTemporaryDir> dir;
};

namespace {

// A background shading smoothly from corner to corner: JPEG decoders, poppler's among them, agree
// on its pixels to within one step. Its size in points, at the resolutions it is used at, falls
// on whole pixels, so that no edge of the card is shared with the paper around it.
QImage background(QSize size)
{
    QImage picture(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y,
                             qRgb(60 + 120 * x / size.width(), 200 - 100 * y / size.height(),
                                  90 + 60 * (x + y) / (size.width() + size.height())));
    return picture;
}

// In a PNG, unit 1 means dots per metre and unit 0 an unknown unit; the tests pass 0 dots with
// unit 0 for a picture that names no resolution. Both axes get the same value, so pixels are
// square.
QByteArray pngAt(QSize size, quint32 dotsPerMeter, quint8 unit)
{
    return pngWithResolution(encodedPicture(background(size), "PNG"), dotsPerMeter, dotsPerMeter,
                             unit);
}

QByteArray jpegAt(QSize size, int dotsPerMeter)
{
    QImage picture = background(size);
    // Has to be set before encoding, as the resolution travels in the JPEG's own header.
    picture.setDotsPerMeterX(dotsPerMeter);
    picture.setDotsPerMeterY(dotsPerMeter);
    return encodedPicture(picture, "JPEG", 95);
}

} // namespace

void tst_PdfCards::init()
{
    SKIP_WITHOUT(FaultInjector::PdfTools);
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // With {name} in the text, the cards of a list differ, so a page in the wrong place does not
    // match its recipient's card.
    writeTestFile(dir->filePath("content.card"),
                  QStringLiteral("亲爱的{name}：\n新年快乐！\n朋友敬上").toUtf8());
    writeTestFile(dir->filePath("three.txt"), "Anna\nBob\nCarl\n");
    writeTestFile(dir->filePath("bg.png"), pngAt(QSize(600, 400), 0, 0));
}

tst_PdfCards::Run tst_PdfCards::render(const QString &background, const QString &output,
                                       const QStringList &extra) const
{
    return run(QStringLiteral(NEWYEAR_CARD_PROGRAM),
               QStringList{"render", "--content", dir->filePath("content.card"), "--background",
                           background, "--font", sampleFile("fonts/font.TTF"), "--output",
                           dir->filePath(output)} +
                   extra);
}

tst_PdfCards::Run tst_PdfCards::run(const QString &program, const QStringList &arguments) const
{
    QProcess process;
    // Lets tests name files such as three.txt and made.csv without a folder.
    process.setWorkingDirectory(dir->path());
    process.start(program, arguments);
    Run ended;
    // waitForFinished() is false after two minutes or when the program did not start, and a crash
    // is not a NormalExit; the status is left at -1 in each case. A program still running is
    // killed when `process` is destroyed.
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit)
        ended.status = process.exitCode();
    ended.errors = QString::fromUtf8(process.readAllStandardError());
    return ended;
}

void tst_PdfCards::cardPdfIsTheCardAtItsResolution_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<double>("dotsPerInch");
    // 5000 dots a metre are 127 dots an inch, and 635 x 381 pixels at 127 dpi 360 x 216 points.
    const QSize at127(635, 381);
    // At 300 dpi the 600 x 400 pixels make a page of 144 x 96 points.
    QTest::newRow("PNG naming no resolution: 300 dpi")
        << pngAt(QSize(600, 400), 0, 0) << QStringList() << 300.0;
    QTest::newRow("PNG at 127 dpi") << pngAt(at127, 5000, 1) << QStringList() << 127.0;
    QTest::newRow("JPEG at 127 dpi") << jpegAt(at127, 5000) << QStringList() << 127.0;
    // The option has to win: 600 dpi gives 72 x 48 points, whereas the picture's own 127 would
    // give about 340 x 227.
    QTest::newRow("--dpi over the PNG's 127")
        << pngAt(QSize(600, 400), 5000, 1) << QStringList{"--dpi", "600"} << 600.0;
}

// The page is the card at its resolution, showing the very JPEG file a .jpg output gets.
void tst_PdfCards::cardPdfIsTheCardAtItsResolution()
{
    QFETCH(QByteArray, picture);
    QFETCH(QStringList, extra);
    QFETCH(double, dotsPerInch);
    // The name has no extension, as the rows bring both PNG and JPEG data; the program has to tell
    // the format from the content.
    const QString bg = writeTestFile(dir->filePath("picture"), picture);
    const Run pdfRun = render(bg, "card.pdf", extra);
    QVERIFY2(pdfRun.status == 0, qPrintable(pdfRun.errors));
    // Run without the row's extra options, so the byte comparison below also requires that --dpi
    // leaves the JPEG data unchanged.
    const Run jpegRun = render(bg, "card.jpg");
    QVERIFY2(jpegRun.status == 0, qPrintable(jpegRun.errors));
    const QString pdf = dir->filePath("card.pdf");
    const QByteArray jpeg = fileBytes(dir->filePath("card.jpg"));
    const QImage card(dir->filePath("card.jpg"));
    QVERIFY(!card.isNull());

    QCOMPARE(pdfPageCount(pdf), 1);
    QVERIFY(pdfChecksOut(pdf));
    const QSizeF page = pdfPageSize(pdf, 1);
    // A point is 1/72 inch: 635 pixels at 127 dpi are 5 inches, or 360 points. The tolerance
    // leaves room for sizes rounded when written or printed.
    QVERIFY2(std::abs(page.width() - card.width() * 72 / dotsPerInch) < 0.01 &&
                 std::abs(page.height() - card.height() * 72 / dotsPerInch) < 0.01,
             qPrintable(QStringLiteral("%1 x %2 pt").arg(page.width()).arg(page.height())));
    const QStringList images = pdfImageFiles(pdf);
    QCOMPARE(images.size(), 1);
    QVERIFY2(images.first().endsWith(".jpg"), qPrintable(images.first()));
    // Equal bytes show that the JPEG was embedded as it is, not decoded and encoded a second time.
    QVERIFY(fileBytes(images.first()) == jpeg);
    // Drawn at the card's own resolution, the page gives one pixel for each of the card's, so the
    // two can be compared directly. A difference of one step is allowed because two decoders are
    // involved.
    const QImage raster = pdfPageRaster(pdf, 1, dotsPerInch);
    QCOMPARE(raster.size(), card.size());
    QVERIFY2(largestDifference(raster, card) <= 1,
             qPrintable(QString::number(largestDifference(raster, card))));
}

// A page per recipient in the list's order, each the very JPEG card the recipient gets alone,
// and the manifest names each one's page.
void tst_PdfCards::listIntoOnePdfKeepsListOrder()
{
    const QString bg = dir->filePath("bg.png");
    // These separate cards are the reference that the PDF's images are compared with.
    const Run jpegs = render(bg, "cards/{n}-{name}.jpg", {"--recipients", "three.txt"});
    QVERIFY2(jpegs.status == 0, qPrintable(jpegs.errors));
    // With three jobs the cards may be finished in any order, so the page order has to come from
    // the list.
    const Run pdfRun = render(
        bg, "all.pdf", {"--recipients", "three.txt", "--manifest", "made.csv", "--jobs", "3"});
    QVERIFY2(pdfRun.status == 0, qPrintable(pdfRun.errors));
    const QString pdf = dir->filePath("all.pdf");
    QCOMPARE(pdfPageCount(pdf), 3);
    QVERIFY(pdfChecksOut(pdf));
    const QStringList images = pdfImageFiles(pdf);
    QCOMPARE(images.size(), 3);
    const QStringList cards{"cards/1-Anna.jpg", "cards/2-Bob.jpg", "cards/3-Carl.jpg"};
    // Images are taken in page order: the one at index 0 belongs to page 1 and must be Anna's.
    for (int page = 0; page < 3; ++page)
        QVERIFY2(fileBytes(images.at(page)) == fileBytes(dir->filePath(cards.at(page))),
                 qPrintable(cards.at(page)));
    // The background names no resolution.
    const QSizeF size = pdfPageSize(pdf, 2);
    // The default of 300 dpi applies, which makes the page 144 points wide.
    QVERIFY(std::abs(size.width() - 600 * 72 / 300.) < 0.01);
    // The path column repeats the full path given to --output, the same for all three rows, and
    // only the page tells the cards apart.
    QCOMPARE(fileBytes(dir->filePath("made.csv")), QByteArray("n,name,path,page,outcome,reason\r\n"
                                                              "1,Anna,") +
                                                       QFile::encodeName(pdf) +
                                                       ",1,written,\r\n"
                                                       "2,Bob," +
                                                       QFile::encodeName(pdf) +
                                                       ",2,written,\r\n"
                                                       "3,Carl," +
                                                       QFile::encodeName(pdf) + ",3,written,\r\n");
    // The patterns also match hidden names and names with something after .pdf, so a temporary
    // file left beside the PDF would be found.
    QVERIFY(QDir(dir->path()).entryList({"*.pdf*", ".*pdf*"}, QDir::Files | QDir::Hidden) ==
            QStringList{"all.pdf"});
}

// Each shard writes its own PDF, its pages at the background's resolution.
void tst_PdfCards::shardsWriteAPdfEach()
{
    const QString bg = writeTestFile(dir->filePath("at127.png"), pngAt(QSize(635, 381), 5000, 1));
    // {shard} becomes the number before the slash: 0/2 writes part-0.pdf. Three cards over two
    // shards make one PDF of two pages and one of a single page.
    for (const QString shard : {"0/2", "1/2"}) {
        const Run run =
            render(bg, "part-{shard}.pdf", {"--recipients", "three.txt", "--shard", shard});
        QVERIFY2(run.status == 0, qPrintable(run.errors));
    }
    QCOMPARE(pdfPageCount(dir->filePath("part-0.pdf")), 2);
    QCOMPARE(pdfPageCount(dir->filePath("part-1.pdf")), 1);
    QVERIFY(pdfChecksOut(dir->filePath("part-0.pdf")) && pdfChecksOut(dir->filePath("part-1.pdf")));
    QCOMPARE(pdfPageSize(dir->filePath("part-1.pdf"), 1), QSizeF(360, 216));
}

void tst_PdfCards::singlePdfRefusals_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("line");
    QTest::newRow("--shard without {shard}")
        << QStringList{"--shard", "0/2"}
        << "newyear-card: with --shard, a single PDF's --output must hold {shard}, so that each "
           "shard writes a PDF of its own";
    QTest::newRow("--skip-existing")
        << QStringList{"--skip-existing"}
        << "newyear-card: --skip-existing does not apply to a single PDF of the list, which is "
           "written whole or not at all";
}

void tst_PdfCards::singlePdfRefusals()
{
    QFETCH(QStringList, extra);
    QFETCH(QString, line);
    const Run run = render(dir->filePath("bg.png"), "all.pdf",
                           QStringList{"--recipients", "three.txt"} + extra);
    // Status 2 marks a command line that was refused, apart from the status 1 of a list that fails
    // while it is being written.
    QCOMPARE(run.status, 2);
    // The whole error output is compared, so no second message may go with the line.
    QCOMPARE(run.errors, line + "\n");
    QVERIFY(!QFile::exists(dir->filePath("all.pdf")));
}

// Stopped while its pages are written, the list leaves no PDF, whole or in part, and says so.
void tst_PdfCards::stoppedListLeavesNoPdf()
{
    SKIP_WITHOUT(FaultInjector::Signal);
    QByteArray names;
    // The list must be long enough for the program to be still writing pages when the signal
    // comes; the larger background written below slows each card further.
    for (int i = 0; i < 5000; ++i)
        names += "Name" + QByteArray::number(i) + '\n';
    writeTestFile(dir->filePath("many.txt"), names);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Written under a temporary name, so that the PDF in the making can be seen.
    environment.insert("LD_PRELOAD", NO_TMPFILE_LIBRARY);
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(NEWYEAR_CARD_PROGRAM),
                  QStringList{"render", "--content", dir->filePath("content.card"), "--background",
                              writeTestFile(dir->filePath("bg.png"), pngAt(QSize(1200, 900), 0, 0)),
                              "--font", sampleFile("fonts/font.TTF"), "--output",
                              dir->filePath("out/all.pdf"), "--recipients",
                              dir->filePath("many.txt"), "--jobs", "2"});
    QVERIFY(program.waitForStarted());
    const auto inFolder = [&] {
        // Hidden and system entries are included so that no leftover escapes the last check. While
        // the folder does not exist yet, the list is empty.
        return QDir(dir->filePath("out")).entryList(QDir::Files | QDir::Hidden | QDir::System);
    };
    // Matches the final name followed by a dot and six letters or digits, such as all.pdf.aB3xY9,
    // but not all.pdf itself.
    const QRegularExpression pending(QStringLiteral("^all\\.pdf\\.[A-Za-z0-9]{6}$"));
    QElapsedTimer clock;
    clock.start();
    // The wait ends when the temporary file appears, after a minute, or when the program ends
    // early. Only the first is wanted, hence the check that follows.
    while (inFolder().filter(pending).isEmpty() && clock.elapsed() < 60000 &&
           program.state() == QProcess::Running)
        QThread::msleep(2);
    QVERIFY2(!inFolder().filter(pending).isEmpty(), "no PDF was seen in the making");
    // The file can be seen as soon as it is created; this pause lets the program get on with the
    // pages before it is stopped.
    QThread::msleep(200);
    QVERIFY(signalProcess(program.processId(), SIGTERM));
    QVERIFY(program.waitForFinished(60000));
    // The program catches the signal and exits by itself with the shell's convention: SIGTERM is
    // 15, so the code is 143.
    QCOMPARE(program.exitCode(), 128 + SIGTERM);
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(errors.contains("stopped by SIGTERM") &&
                 errors.contains(dir->filePath("out/all.pdf") +
                                 ": cannot be written: stopped before its last page"),
             qPrintable(errors));
    // Neither the PDF nor its temporary file may remain.
    QCOMPARE(inFolder(), QStringList());
}

void tst_PdfCards::listShortOfMemoryEndsWithALine_data()
{
    QTest::addColumn<QString>("output");
    QTest::newRow("one PDF") << "out/all.pdf";
}

// Short of memory at any point of a list, the program ends with a line and status 1 and leaves
// whole files only, no PDF but a whole one; it never aborts. The limits start at the least address
// space the program starts in at all, which the machine's libraries set.
void tst_PdfCards::listShortOfMemoryEndsWithALine()
{
    QFETCH(QString, output);
    SKIP_WITHOUT(FaultInjector::ResourceLimit);
    if (underAddressSanitizer)
        QSKIP("the sanitizer's shadow memory needs more address space than the limits leave");
    constexpr int names = 300;
    QByteArray list;
    for (int i = 0; i < names; ++i)
        list += "Name" + QByteArray::number(i) + '\n';
    writeTestFile(dir->filePath("many.txt"), list);
    const QString small = writeTestFile(dir->filePath("small.png"), pngAt(QSize(320, 180), 0, 0));
    const auto limited = [&](int megabytes, const QStringList &arguments) {
        // The limit is set in a shell, so it binds the program and not the test. `ulimit -v`
        // counts in units of 1024 bytes: 40 gives 40000 of them. The argument "sh" fills $0, so
        // "$@" is the program and its arguments. With exec the program takes the shell's place,
        // and a crash reaches run() as a crash rather than as an exit code of the shell.
        return run(QStringLiteral("/bin/sh"),
                   QStringList{"-c",
                               QStringLiteral("ulimit -v %1 && exec \"$@\"").arg(megabytes * 1000),
                               "sh", QStringLiteral(NEWYEAR_CARD_PROGRAM)} +
                       arguments);
    };
    int least = 0;
    // Goes up in steps of 4 and stops at the first limit under which --version succeeds; `least`
    // staying 0 means there was none.
    for (int megabytes = 40; megabytes <= 1000 && least == 0; megabytes += 4)
        if (limited(megabytes, {"--version"}).status == 0)
            least = megabytes;
    QVERIFY2(least > 0, "the program starts in no address space up to 1000 MB");
    const bool onePdf = output.endsWith(".pdf");
    const QString pdf = dir->filePath(output);
    const QRegularExpression temporary(QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    bool checked = false; // a check of a whole PDF takes seconds: the first made is checked
    // Tries 31 limits, from the least up to 60 MB more, so that memory runs out at different
    // points of the work.
    for (int megabytes = least; megabytes <= least + 60; megabytes += 2) {
        // A PDF from the run before would otherwise be counted as this run's.
        QDir(dir->filePath("out")).removeRecursively();
        const Run ended = limited(
            megabytes, {"render", "--content", dir->filePath("content.card"), "--background", small,
                        "--font", sampleFile("fonts/font.TTF"), "--output", dir->filePath(output),
                        "--recipients", dir->filePath("many.txt")});
        // Put in front of each failure, as the loop alone would not tell which limit led to it.
        const QByteArray at = QByteArray::number(megabytes) + " MB: " + ended.errors.toUtf8();
        // An abort or a run out of time comes back from run() as -1 and fails here.
        QVERIFY2(ended.status == 0 || ended.status == 1, at.constData());
        // A failing run has to say something: an empty error output does not end in a newline
        // either.
        QVERIFY2(ended.status == 0 || ended.errors.endsWith('\n'), at.constData());
        const QStringList left =
            QDir(dir->filePath("out")).entryList(QDir::Files | QDir::Hidden | QDir::System);
        // The pattern wants six letters or digits after the last dot, so all.pdf passes and
        // all.pdf.aB3xY9 does not.
        QVERIFY2(left.filter(temporary).isEmpty(), at.constData());
        if (onePdf) {
            // Success leaves exactly one file and failure none, not even a PDF holding the pages
            // finished so far.
            QCOMPARE(left.size(), ended.status == 0 ? 1 : 0);
            if (ended.status == 0) {
                QCOMPARE(pdfPageCount(pdf), names);
                // The page count is compared after each successful run, but once `checked` is set
                // the slow check is no longer called.
                QVERIFY(checked || pdfChecksOut(pdf));
                checked = true;
            }
        } else {
            QVERIFY2(ended.status == 1 || left.size() == names, at.constData());
            // Each is put in place whole; the last one placed is looked at.
            QVERIFY2(left.isEmpty() || !QImage(dir->filePath("out/" + left.last())).isNull(),
                     at.constData());
        }
    }
}

// The window saves under a .pdf name, in any case, the PDF that render writes.
void tst_PdfCards::savedPdfIsThePrintReadyCard()
{
    QImage card = background(QSize(635, 381));
    // 5000 dots a metre are 127 dpi, which makes the page 360 x 216 points. writeCard() is given
    // no resolution of its own, so it has to come from the image.
    card.setDotsPerMeterX(5000);
    card.setDotsPerMeterY(5000);
    const QString pdf = dir->filePath("saved.PDF");
    QCOMPARE(int(writeCard(card, pdf).outcome), int(CardWriteResult::Outcome::Written));
    // The same image saved as a JPEG is the reference for the one inside the PDF.
    QCOMPARE(int(writeCard(card, dir->filePath("saved.jpg")).outcome),
             int(CardWriteResult::Outcome::Written));
    QCOMPARE(pdfPageCount(pdf), 1);
    QVERIFY(pdfChecksOut(pdf));
    QCOMPARE(pdfPageSize(pdf, 1), QSizeF(360, 216));
    const QStringList images = pdfImageFiles(pdf);
    QCOMPARE(images.size(), 1);
    // Both outputs must hold the same encoded bytes, as they do when the program renders them.
    QVERIFY(fileBytes(images.first()) == fileBytes(dir->filePath("saved.jpg")));
}

QTEST_MAIN(tst_PdfCards)
#include "tst_pdfcards.moc"
