// SPDX-License-Identifier: MIT
#include "rendering/output/cardwriter.h"
#include "tests/enumnames.h"
#include "tests/systemfaults.h"
#include "tests/testfiles.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <ctime>

// Checks the saving of a card picture: that the name's extension decides the format, that a
// refused or failed save leaves what stood at the name as it was, and that no stray file stays
// beside it. Cards go through two entry points, `writeCard` with a whole path and `writeCardIn`
// with an opened folder and a bare name, and the tests compare the outcome, the error number, the
// bytes on disk and the folder's listing. `init` gives each run a folder of its own, so no test
// depends on what another left. The faults are set up for real, with a small mounted disk, a
// file-size limit, FIFOs and links, and a test is skipped where the system cannot provide its
// fault.
class tst_CardWriter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    // Qt Test pairs a slot with the `_data` slot of the same name: that one fills the table, then
    // the test runs once for each row. Renaming one of the two alone leaves the test without its
    // rows.
    void formatFollowsTheExtension_data();
    void formatFollowsTheExtension();
    void jpegIsQuality75With420Subsampling();
    void greyAndOneBitFormatsAreWrittenAsQtMapsThem_data();
    void greyAndOneBitFormatsAreWrittenAsQtMapsThem();
    void unknownFormatsWriteNothing_data();
    void unknownFormatsWriteNothing();
    void unwritablePlacesFail_data();
    void unwritablePlacesFail();
    void saveNeverLosesAFile_data();
    void saveNeverLosesAFile();
    void successfulWriteReplacesTheOldFile();
    void aRunNeverReplacesItsOwnCard_data();
    void aRunNeverReplacesItsOwnCard();
    void cardsStayInTheirFolder_data();
    void cardsStayInTheirFolder();
    void longNamesAreReplacedAgain_data();
    void longNamesAreReplacedAgain();
    void aFileInUseIsKept();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void fileSizeLimitKeepsTheOldFile_data();
    void fileSizeLimitKeepsTheOldFile();

private:
    // Owns the folder on disk; replacing or destroying the object deletes the folder with its
    // contents.
    std::unique_ptr<QTemporaryDir> dir;
};

namespace {

// Smooth gradients in every channel: lossless formats must keep each value, JPEG stays close.
QImage sampleCard()
{
    // Both sides are odd, so a JPEG has half-filled 2 x 2 chroma blocks at the edges, and a row of
    // 291 bytes does not end on QImage's four-byte boundary.
    QImage card(97, 61, QImage::Format_RGB888);
    // No channel wraps past 255: the largest values are 96 * 2 = 192, 60 * 4 = 240 and 96 + 60 =
    // 156.
    for (int y = 0; y < card.height(); ++y)
        for (int x = 0; x < card.width(); ++x)
            card.setPixel(x, y, qRgb(x * 2, y * 4, x + y));
    return card;
}

// Averages the absolute difference over the three colour channels, on a scale from 0 to 255: one
// pixel off by 3, 0 and 6 gives 9 / 3 = 3. `a` must not be empty and `b` must be at least as
// large, so callers compare the sizes first.
double meanChannelDifference(const QImage &a, const QImage &b)
{
    qint64 total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            total +=
                qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    return double(total) / (3.0 * a.width() * a.height());
}

// Noise compresses badly, so every format needs tens of kilobytes for it.
QImage noiseCard()
{
    QImage card(160, 120, QImage::Format_RGB888);
    // The fixed seed gives the same noise in each run, so the encoded sizes the disk tests reckon
    // with do not vary by chance.
    QRandomGenerator random(2027);
    // Setting the top byte makes each random number an opaque colour, so that only red, green and
    // blue vary.
    for (int y = 0; y < card.height(); ++y)
        for (int x = 0; x < card.width(); ++x)
            card.setPixel(x, y, random.generate() | 0xff000000u);
    return card;
}

// Encodes the card in memory with Qt's default settings to learn how much room a file of it takes.
// A failed encoding gives -1, which callers must not take for a size.
qint64 encodedSize(const QImage &card, const QByteArray &format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    return writer.write(card) ? buffer.size() : -1;
}

// The values go in by position, so the calling table must already have its columns, first the
// extension as a QString and then `shortBy` as a qint64. The extension is also the row's name, so
// further rows for the same format need another name.
void addFormatRows(qint64 shortBy)
{
    for (const char *extension : {"jpg", "png", "bmp", "tif", "webp", "ppm"})
        QTest::newRow(extension) << QString::fromLatin1(extension) << shortBy;
}

// Everything in a folder, FIFOs and hidden leftovers included.
QStringList entries(const QString &folder)
{
    // The System flag is what makes QDir list FIFOs and dangling links on Unix. The names come
    // sorted, so listings taken before and after a save can be compared directly.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System |
                                  QDir::Hidden);
}

// The JPEG segment that follows `marker`, from its length field on.
QByteArray jpegSegment(const QByteArray &jpeg, quint8 marker)
{
    // Starts at 2 to step over the start-of-image marker, FF D8. Four bytes must remain, two for a
    // marker and two for its length, or the reads below would run past the end.
    for (int at = 2; at + 4 <= jpeg.size();) {
        // Segments follow one another without gaps up to the compressed picture data. A byte other
        // than FF means the walk has left them, and the empty result then fails the caller's size
        // check.
        if (quint8(jpeg[at]) != 0xFF)
            return {};
        // The length is stored high byte first: 00 43 is 67.
        const int length = (quint8(jpeg[at + 2]) << 8) | quint8(jpeg[at + 3]);
        if (quint8(jpeg[at + 1]) == marker)
            return jpeg.mid(at + 2, length);
        // The length counts its own two bytes but not the marker's two. A segment at 2 with length
        // 16 is therefore followed by one at 2 + 2 + 16 = 20.
        at += 2 + length;
    }
    return {};
}

} // namespace

void tst_CardWriter::init()
{
    // Qt Test calls this before each row of a table too, not just once for each test function, so
    // every row starts in an empty folder.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void tst_CardWriter::formatFollowsTheExtension_data()
{
    QTest::addColumn<QString>("name");
    // The name Qt reports for the format, which need not be the extension: jpg gives jpeg and tif
    // gives tiff.
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("lossless");
    QTest::newRow("jpg") << "card.jpg" << QByteArray("jpeg") << false;
    QTest::newRow("JPEG in capitals") << "card.JPEG" << QByteArray("jpeg") << false;
    QTest::newRow("PNG in capitals") << "x.PNG" << QByteArray("png") << true;
    QTest::newRow("bmp") << "card.bmp" << QByteArray("bmp") << true;
    QTest::newRow("tiff") << "card.tif" << QByteArray("tiff") << true;
    QTest::newRow("ppm") << "card.ppm" << QByteArray("ppm") << true;
}

void tst_CardWriter::formatFollowsTheExtension()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(bool, lossless);
    if (!QImageWriter::supportedImageFormats().contains(format))
        QSKIP("Qt's image plugin for the format is not installed");
    const QImage card = sampleCard();
    const QString path = dir->filePath(name);
    QCOMPARE(writeCard(card, path).outcome, CardWriteResult::Outcome::Written);

    // Asks the file itself for its format, since a picture of another kind saved under the right
    // name would still load below.
    QCOMPARE(QImageReader::imageFormat(path), format);
    const QImage written(path);
    QCOMPARE(written.size(), card.size());
    // QImage's comparison also takes in the pixel format, and a reader may return 32-bit pixels,
    // so the picture is first brought back to the card's own format.
    if (lossless)
        QCOMPARE(written.convertToFormat(QImage::Format_RGB888), card);
    else
        QVERIFY2(meanChannelDifference(written, card) < 8, "the JPEG is far from the card");
}

void tst_CardWriter::jpegIsQuality75With420Subsampling()
{
    const QString path = dir->filePath("card.jpg");
    QCOMPARE(writeCard(sampleCard(), path).outcome, CardWriteResult::Outcome::Written);
    const QByteArray jpeg = fileBytes(path);
    QCOMPARE(jpeg.left(3), QByteArray("\xFF\xD8\xFF"));

    // Baseline frame: length(2) precision(1) height(2) width(2) components(1), then per component
    // id(1) sampling(1) table(1). Luma sampled 2 x 2, both chroma components 1 x 1: 4:2:0.
    const QByteArray frame = jpegSegment(jpeg, 0xC0);
    // Eight bytes up to the component count and three for each of three components make 8 + 9 =
    // 17. A progressive JPEG has its frame under another marker, so it gives an empty segment and
    // fails here.
    QVERIFY2(frame.size() >= 17, "no baseline frame header");
    QCOMPARE(int(quint8(frame[7])), 3);
    // The high half of a sampling byte is the horizontal factor and the low half the vertical one,
    // so 0x22 means 2 x 2. The sampling bytes stand at 8 + 1 = 9 and then every three bytes, at 12
    // and 15.
    QCOMPARE(int(quint8(frame[9])), 0x22);
    QCOMPARE(int(quint8(frame[12])), 0x11);
    QCOMPARE(int(quint8(frame[15])), 0x11);

    // The standard luminance table scaled to quality 75 (factor 50%) starts 8, 6, 6, 7 in zigzag
    // order, from the unscaled 16, 11, 12, 14.
    const QByteArray tables = jpegSegment(jpeg, 0xDB);
    // Seven bytes hold the length field, the byte with the table's precision and number, and the
    // first four values.
    QVERIFY2(tables.size() >= 7, "no quantisation table");
    QCOMPARE(int(quint8(tables[2])), 0); // 8-bit table number 0
    // The scaling rounds to whole numbers: 16 * 50% is 8, 11 * 50% is 5.5 and becomes 6, 12 * 50%
    // is 6 and 14 * 50% is 7.
    QCOMPARE(int(quint8(tables[3])), 8);
    QCOMPARE(int(quint8(tables[4])), 6);
    QCOMPARE(int(quint8(tables[5])), 6);
    QCOMPARE(int(quint8(tables[6])), 7);
}

void tst_CardWriter::greyAndOneBitFormatsAreWrittenAsQtMapsThem_data()
{
    QTest::addColumn<QString>("name");
    // Also looked up in the list of writable extensions, which has to hold it in lower case even
    // for the row whose file name is in capitals.
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("grey PGM") << "card.pgm" << QByteArray("pgm");
    QTest::newRow("one-bit PBM, in capitals") << "card.PBM" << QByteArray("pbm");
    QTest::newRow("one-bit XBM") << "card.xbm" << QByteArray("xbm");
    QTest::newRow("one-bit WBMP") << "card.wbmp" << QByteArray("wbmp");
}

// Whoever names a grey or one-bit format gets the card in it, the very file Qt's writer makes.
void tst_CardWriter::greyAndOneBitFormatsAreWrittenAsQtMapsThem()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    if (!QImageWriter::supportedImageFormats().contains(format))
        QSKIP("Qt has no writer for this format here.");
    const QImage card = sampleCard();
    const QString path = dir->filePath(name);
    QCOMPARE(writeCard(card, path).outcome, CardWriteResult::Outcome::Written);
    QVERIFY(writableCardExtensions().contains(QString::fromLatin1(format)));
    QCOMPARE(fileBytes(path), encodedPicture(card, format));
    // Naming the format spares the reader from having to detect it from the bytes.
    QImageReader reader(path, format);
    // Only the size can be compared with the card, as grey and one-bit pictures drop its colours.
    // The byte comparison above covers the pixels.
    QCOMPARE(reader.read().size(), card.size());
}

void tst_CardWriter::unknownFormatsWriteNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no extension") << "card";
    QTest::newRow("unknown extension") << "card.xyz";
    QTest::newRow("dot at the end") << "card.";
    // Icon formats, which would shrink the card, are refused the same way.
    QTest::newRow("icon, at most 256 pixels") << "card.ico";
    QTest::newRow("cursor, in capitals") << "card.CUR";
    QTest::newRow("Apple icon, square") << "card.icns";
}

void tst_CardWriter::unknownFormatsWriteNothing()
{
    QFETCH(QString, name);
    // The sample card is 97 x 61 and would fit an icon of 256 pixels, so the icon rows are refused
    // for their format and not for this card's size.
    QCOMPARE(writeCard(sampleCard(), dir->filePath(name)).outcome,
             CardWriteResult::Outcome::UnknownFormat);
    QVERIFY(QDir(dir->path()).isEmpty());
    // A name without an extension has an empty suffix, so this also checks that the list holds no
    // empty entry.
    QVERIFY(!writableCardExtensions().contains(QFileInfo(name).suffix().toLower()));
    // An empty list would pass the check above, so two formats that must be there are looked up as
    // well.
    QVERIFY(writableCardExtensions().contains("jpg"));
    QVERIFY(writableCardExtensions().contains("png"));
}

void tst_CardWriter::unwritablePlacesFail_data()
{
    QTest::addColumn<QString>("name");
    // The errno value the caller gets, which tells a folder that does not exist from a path that
    // runs through a plain file.
    QTest::addColumn<int>("systemError");
    QTest::newRow("missing folder") << "missing/card.jpg" << ENOENT;
    QTest::newRow("parent is a file") << "plain/card.jpg" << ENOTDIR;
}

void tst_CardWriter::unwritablePlacesFail()
{
    QFETCH(QString, name);
    QFETCH(int, systemError);
    // Made for both rows, though only one runs into it, so that the listing at the end is the same
    // for both. It also shows that the missing folder was not created.
    writeTestFile(dir->filePath("plain"), "not a folder");
    const CardWriteResult result = writeCard(sampleCard(), dir->filePath(name));
    QCOMPARE(result.outcome, CardWriteResult::Outcome::Failed);
    QVERIFY2(!result.reason.isEmpty(), "a failure must say why");
    QCOMPARE(result.systemError, systemError);
    QCOMPARE(QDir(dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"plain"});
}

void tst_CardWriter::saveNeverLosesAFile_data()
{
    QTest::addColumn<QImage>("card");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>(
        "occupant"); // what the name holds before: "", file, fifo, folder, loop, device
    QTest::addColumn<CardWriteResult::Outcome>("outcome");

    const QImage card = sampleCard();
    const auto written = CardWriteResult::Outcome::Written;
    const auto failed = CardWriteResult::Outcome::Failed;
    const auto unknown = CardWriteResult::Outcome::UnknownFormat;
    QTest::newRow("null card over an old card") << QImage() << "card.png"
                                                << "file" << failed;
    // A JPEG header has 16 bits for the width, so 65535 is the most it can state and 65536 is one
    // too many.
    QTest::newRow("JPEG wider than JPEG allows") << filledPicture(65536, 1, Qt::white) << "card.jpg"
                                                 << "file" << failed;
    // WebP has 14 bits for each side, so 16383 is its limit and 16384 is one too many.
    QTest::newRow("WebP wider than WebP allows")
        << filledPicture(16384, 1, Qt::white) << "card.webp"
        << "file" << failed;
    QTest::newRow("unknown extension over an old file") << card << "card.txt"
                                                        << "file" << unknown;
    const auto notAFile = CardWriteResult::Outcome::NotAFile;
    QTest::newRow("name of a folder") << card << "card.png"
                                      << "folder" << notAFile;
    QTest::newRow("name of a FIFO") << card << "card.png"
                                    << "fifo" << notAFile;
    QTest::newRow("link to a device") << card << "card.png"
                                      << "device" << notAFile;
    // A link to itself leads to no file that could be lost, so the card takes its place as a plain
    // file.
    QTest::newRow("name of a link loop") << card << "card.png"
                                         << "loop" << written;
}

void tst_CardWriter::saveNeverLosesAFile()
{
    QFETCH(QImage, card);
    QFETCH(QString, name);
    QFETCH(QString, occupant);
    QFETCH(CardWriteResult::Outcome, outcome);

    const QByteArray format = QFileInfo(name).suffix().toLatin1();
    // Among this table's formats only WebP comes from a plugin that may be absent. Without it the
    // row would end as an unknown format and not as the failure it is meant to cause.
    if (format == "webp" && !QImageWriter::supportedImageFormats().contains(format))
        QSKIP("Qt's image plugin for WebP is not installed");

    QTemporaryDir place;
    QVERIFY(place.isValid());
    const QString path = place.filePath(name);
    const QByteArray oldBytes = "an old card";
    if (occupant == "file")
        writeTestFile(path, oldBytes);
    else if (occupant == "folder")
        QVERIFY(QDir(place.path()).mkdir(name));
    else if (occupant == "fifo") {
        SKIP_WITHOUT(FaultInjector::Fifo);
        QVERIFY(makeFifo(path));
    } else if (occupant == "loop") {
        SKIP_WITHOUT(FaultInjector::SymbolicLink);
        // The link's target is its own name, relative to its folder, so following it never arrives
        // anywhere.
        QVERIFY(makeLink(name, path));
    } else if (occupant == "device") {
        SKIP_WITHOUT(FaultInjector::DeviceFile);
        QVERIFY(makeLink("/dev/null", path));
    }
    // Taken after the occupant is in place and before the save, so that it is the state a refused
    // save must leave.
    const QStringList before = entries(place.path());

    const CardWriteResult result = writeCard(card, path);
    QCOMPARE(result.outcome, outcome);

    if (outcome == CardWriteResult::Outcome::Written) {
        // `isFile` follows links and is true for a link to a file too, so the link has to be ruled
        // out separately.
        QVERIFY2(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink(), "no plain file saved");
        QCOMPARE(QImage(path).size(), card.size());
        return;
    }
    QCOMPARE(entries(place.path()), before);
    // Only a plain file's bytes are read back. Opening the FIFO for reading would wait for a
    // writer that never comes.
    if (occupant == "file") {
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), oldBytes);
    }
}

void tst_CardWriter::successfulWriteReplacesTheOldFile()
{
    const QString path = writeTestFile(dir->filePath("card.png"), "old");
    QCOMPARE(writeCard(sampleCard(), path).outcome, CardWriteResult::Outcome::Written);
    // The old file held no picture at all, so an exact match shows that nothing of it was kept.
    QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB888), sampleCard());
}

void tst_CardWriter::aRunNeverReplacesItsOwnCard_data()
{
    QTest::addColumn<QString>("before"); // what stands at the name: "old file", "new file", "card"
    // Decides whether `writeCardIn` gets the run's files or a null pointer; with null, a name
    // already taken is simply written over.
    QTest::addColumn<bool>("guarded");   // written with the run's files
    QTest::addColumn<CardWriteResult::Outcome>("outcome");

    const auto written = CardWriteResult::Outcome::Written;
    const auto taken = CardWriteResult::Outcome::Taken;
    QTest::newRow("a file from before the run is replaced") << "old file" << true << written;
    QTest::newRow("a card of the run is kept") << "card" << true << taken;
    // As on FUSE, where a twin's name has an inode number of its own.
    QTest::newRow("a file changed since the run began is kept") << "new file" << true << taken;
    QTest::newRow("without the run's files a card is replaced") << "card" << false << written;
}

// Where the file system takes two names as one, a card finding its name taken by another card of
// the same run fails rather than replace it.
void tst_CardWriter::aRunNeverReplacesItsOwnCard()
{
    QFETCH(QString, before);
    QFETCH(bool, guarded);
    QFETCH(CardWriteResult::Outcome, outcome);
    const QString path = dir->filePath(QStringLiteral("card.png"));
    if (before == QLatin1String("old file")) {
        writeTestFile(path, "an old card");
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadWrite));
        // Sets the file's time far back, so that it is clearly older than `start` however coarse
        // the file system's time stamps are.
        QVERIFY(old.setFileTime(QDateTime::fromSecsSinceEpoch(1'000'000'000),
                                QFileDevice::FileModificationTime));
    }
    // The order matters here: the old file must exist before this moment, and the new file and the
    // first card must come after it.
    timespec start{};
    ::clock_gettime(CLOCK_REALTIME, &start);
    RunFiles run(2, start);
    Result<OutputFolder, int> folder = OutputFolder::open(dir->path());
    QVERIFY(folder);
    if (before == QLatin1String("new file"))
        writeTestFile(path, "someone's card");
    // The first card is written with the same `run` as the second, so the two count as cards of
    // one run. The row without the guard passes null both times.
    if (before == QLatin1String("card"))
        QCOMPARE(writeCardIn(*folder, QStringLiteral("card.png"), sampleCard(), writeJpeg,
                             guarded ? &run : nullptr)
                     .outcome,
                 CardWriteResult::Outcome::Written);
    // Read after all the setup, so it is whatever now holds the name: the old file, the new file
    // or the first card.
    const QByteArray standing = fileBytes(path);

    QImage other(sampleCard());
    // The sample card's corner pixel is black, with 0 in each channel, so one white pixel there is
    // enough to tell which card the file holds.
    other.fill(Qt::white);
    const CardWriteResult result = writeCardIn(*folder, QStringLiteral("card.png"), other,
                                               writeJpeg, guarded ? &run : nullptr);
    QCOMPARE(result.outcome, outcome);
    if (outcome == CardWriteResult::Outcome::Taken)
        QCOMPARE(fileBytes(path), standing);
    else
        QCOMPARE(QImage(path).pixel(0, 0), qRgb(255, 255, 255));
    // Neither a refusal nor a replacement may leave a second file, hidden ones included.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"card.png"});
}

void tst_CardWriter::cardsStayInTheirFolder_data()
{
    QTest::addColumn<QString>("occupant"); // what stands at out/card.png before
    QTest::addColumn<bool>("picked");      // written as a path the user picked in the window
    QTest::addColumn<CardWriteResult::Outcome>("outcome");
    // Matched against what `entryKind` says of the name itself, so a link that is still there
    // counts as a link and not as the file it leads to.
    QTest::addColumn<QString>("left"); // what stands there after: file, link, fifo, folder
    const auto written = CardWriteResult::Outcome::Written;
    const auto notAFile = CardWriteResult::Outcome::NotAFile;

    // A card written into its folder replaces the link itself, so the link's target is never
    // opened. The same link picked by the user is followed, as the rows further down expect.
    QTest::newRow("link to a file outside") << "link outside" << false << written << "file";
    QTest::newRow("dangling link") << "dangling link" << false << written << "file";
    QTest::newRow("link to a device") << "link to device" << false << written << "file";
    QTest::newRow("FIFO") << "fifo" << false << notAFile << "fifo";
    QTest::newRow("folder") << "folder" << false << notAFile << "folder";
    QTest::newRow("old card") << "file" << false << written << "file";
    // The window writes where a link the user picked leads, but never into a device or FIFO.
    QTest::newRow("picked: link to a file outside") << "link outside" << true << written << "link";
    QTest::newRow("picked: link to a device") << "link to device" << true << notAFile << "link";
    QTest::newRow("picked: FIFO") << "fifo" << true << notAFile << "fifo";
}

// A card is made in its folder and nowhere else, whatever stands at its name.
void tst_CardWriter::cardsStayInTheirFolder()
{
    QFETCH(QString, occupant);
    QFETCH(bool, picked);
    QFETCH(CardWriteResult::Outcome, outcome);
    QFETCH(QString, left);
    const QDir place(dir->path());
    QVERIFY(place.mkdir("out"));
    const QByteArray outsideBytes = "someone else's file";
    // Lies beside `out` and not in it, so a change to its bytes shows that a write left the
    // folder.
    const QString outside = writeTestFile(place.filePath("victim"), outsideBytes);
    const QString path = place.filePath("out/card.png");
    if (occupant == "folder")
        QVERIFY(place.mkdir("out/card.png"));
    else if (occupant == "file")
        writeTestFile(path, "an old card");
    else if (!occupant.isEmpty()) {
        // Links and FIFOs cannot be made on every system, so the row is skipped where the
        // occupant's kind is not available.
        SKIP_WITHOUT(injectorOfOccupant(occupant));
        QVERIFY(placeOccupant(path, occupant));
    }

    CardWriteResult result;
    // `writeCard` gets the whole path and may follow a link at its end, while `writeCardIn` gets
    // an open folder and a name within it and must stay there.
    if (picked) {
        result = writeCard(sampleCard(), path);
    } else {
        Result<OutputFolder, int> folder = OutputFolder::open(place.filePath("out"));
        QVERIFY(folder);
        result = writeCardIn(*folder, "card.png", sampleCard());
    }
    QCOMPARE(result.outcome, outcome);
    if (result.outcome == CardWriteResult::Outcome::NotAFile)
        QVERIFY2(result.occupant != CardWriteResult::Occupant::None, "what stands there is named");

    QCOMPARE(entryKind(path), left);
    if (left == "file")
        QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB888), sampleCard());
    // The one row in which the file outside may change: the user picked the link, so the card
    // belongs where it leads.
    const bool writesOutside = picked && occupant == "link outside";
    if (writesOutside)
        QCOMPARE(QImage(outside).convertToFormat(QImage::Format_RGB888), sampleCard());
    else
        QCOMPARE(fileBytes(outside), outsideBytes);
    QVERIFY2(!QFileInfo::exists(place.filePath("created")), "a file was made outside the folder");
    QCOMPARE(entries(place.filePath("out")), QStringList{"card.png"});
}

void tst_CardWriter::longNamesAreReplacedAgain_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("picked");
    // The longest name a card gets from a list, and longer ones the user may type or pick.
    QTest::newRow("longest card name") << longestCardFileName() << false;
    QTest::newRow("250 bytes") << 250 << false;
    QTest::newRow("250 bytes, picked") << 250 << true;
    // 255 bytes is the longest name common Linux file systems accept, so a temporary name made by
    // adding to it would not fit.
    QTest::newRow("255 bytes, picked") << 255 << true;
}

// The temporary name a file is written under must fit beside it, however long its name.
void tst_CardWriter::longNamesAreReplacedAgain()
{
    QFETCH(int, bytes);
    QFETCH(bool, picked);
    // Two-byte characters, so that a cut in the middle of one would show.
    const QString name =
        QString((bytes - 4) / 2, QChar(0xE9)) + QString((bytes - 4) % 2, QLatin1Char('x')) + ".png";
    // Confirms the sum above: for 250 bytes, 246 / 2 = 123 two-byte characters and four for
    // ".png"; for 255 bytes, 251 / 2 = 125 of them, one x to fill up and the same four.
    QCOMPARE(name.toUtf8().size(), bytes);
    Result<OutputFolder, int> folder = OutputFolder::open(dir->path());
    QVERIFY(folder);
    // The first round creates the file and the second replaces it, so both ways of saving meet the
    // long name.
    for (int round = 0; round < 2; ++round) {
        const CardWriteResult result = picked ? writeCard(sampleCard(), dir->filePath(name))
                                              : writeCardIn(*folder, name, sampleCard());
        QVERIFY2(result.outcome == CardWriteResult::Outcome::Written, qPrintable(result.reason));
    }
    QCOMPARE(entries(dir->path()), QStringList{name});
}

// A card whose file another program holds open, sharing it with no one, is not written, and the
// old file stays as it was with nothing beside it.
void tst_CardWriter::aFileInUseIsKept()
{
    SKIP_WITHOUT(FaultInjector::ExclusiveOpen);
    const QString path = dir->filePath("card.png");
    writeTestFile(path, "an old card");
    {
        // Held only within this block, because the file cannot be read back below while it is open
        // without sharing.
        const std::shared_ptr<void> held = holdExclusively(path);
        QVERIFY(held);
        const CardWriteResult result = writeCard(sampleCard(), path);
        QCOMPARE(result.outcome, CardWriteResult::Outcome::Failed);
        // Only checks that some error number is given, without tying the test to one.
        QVERIFY(result.systemError != 0);
    }
    QCOMPARE(fileBytes(path), QByteArray("an old card"));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"card.png"});
}

void tst_CardWriter::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<qint64>("shortBy"); // bytes the disk lacks for the new card
    // Lacking 4096 bytes, the disk takes most of the new card and fails near its end; the rows
    // with nothing free fail at the start.
    addFormatRows(4096);
    QTest::newRow("webp, nothing free") << "webp" << qint64(-1);
    QTest::newRow("jpg, nothing free") << "jpg" << qint64(-1);
}

// A disk that fills up while the card is written: the old card survives byte for byte and the
// failure names the full disk, whichever writer ran out of room.
void tst_CardWriter::fullDiskKeepsTheOldFile()
{
    QFETCH(QString, extension);
    QFETCH(qint64, shortBy);
    const QString disk = dir->filePath("disk");
    QVERIFY(QDir().mkpath(disk));
    // Returns the reason when the disk cannot be mounted, and an empty string when it is ready.
    const QString refused = mountSmallDisk(disk);
    if (!refused.isEmpty())
        QSKIP(qPrintable(refused));
    // Unmounts on every way out, including the early returns of failed checks, and before `init`
    // removes the folder that holds the mount. `filler` is declared later and so is closed first;
    // an open file would keep the disk busy.
    const auto unmount = qScopeGuard([&] { unmountSmallDisk(disk); });

    const QImage card = noiseCard();
    const qint64 needed = encodedSize(card, extension.toLatin1());
    // Keeps more than 4096 bytes of room in the rows that lack 4096, so the writer really starts,
    // and also catches the -1 of a failed encoding.
    QVERIFY(needed > 8192);
    const QString path = disk + "/card." + extension;
    QCOMPARE(writeCard(sampleCard(), path).outcome, CardWriteResult::Outcome::Written);
    const QByteArray old = fileBytes(path);

    // Measured once the old card is on the disk, so its space is already taken off.
    const qint64 free = freeBytesOn(disk);
    // A negative `shortBy` stands for no room at all. Otherwise a card of 60000 bytes with 4096
    // lacking leaves 55904 free.
    const qint64 leave = shortBy < 0 ? 0 : needed - shortBy;
    QVERIFY(free > leave);
    QFile filler(disk + "/filler");
    QVERIFY(filler.open(QIODevice::WriteOnly));
    // Written in pieces so that the last one may fall short of a full disk.
    const QByteArray piece(4096, '\0');
    // With 5000 bytes to fill, it writes 4096 and then the remaining 904.
    for (qint64 left = free - leave; left > 0; left -= piece.size())
        filler.write(piece.constData(), std::min<qint64>(left, piece.size()));
    // Closing flushes QFile's buffer. Without it some of the filler might not be on the disk yet,
    // and the card could find more room than planned.
    filler.close();

    const CardWriteResult result = writeCard(card, path);
    QCOMPARE(result.outcome, CardWriteResult::Outcome::Failed);
    QCOMPARE(result.systemError, ENOSPC);
    QCOMPARE(fileBytes(path), old);
    // No half-written file remains: only the old card and the filler, in the sorted order QDir
    // gives.
    QCOMPARE(QDir(disk).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList({"card." + extension, "filler"}));
}

void tst_CardWriter::fileSizeLimitKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<qint64>("shortBy");
    addFormatRows(4096);
}

// The same fault anywhere, without mounting: a process file-size limit refuses writes past it
// just as a full disk refuses them.
void tst_CardWriter::fileSizeLimitKeepsTheOldFile()
{
    QFETCH(QString, extension);
    QFETCH(qint64, shortBy);
    SKIP_WITHOUT(FaultInjector::ResourceLimit);
    const QImage card = noiseCard();
    const QString path = dir->filePath("card." + extension);
    // The old card is written before the limit applies, so only the second write can run into it.
    QCOMPARE(writeCard(sampleCard(), path).outcome, CardWriteResult::Outcome::Written);
    const QByteArray old = fileBytes(path);

    CardWriteResult result;
    // The limit counts the size of a single file, so the old card beside the new one takes nothing
    // from it. The new card may grow to 4096 bytes less than it needs.
    QVERIFY(withFileSizeLimit(encodedSize(card, extension.toLatin1()) - shortBy,
                              [&] { result = writeCard(card, path); }));

    QCOMPARE(result.outcome, CardWriteResult::Outcome::Failed);
    // The system reports a file past the limit as EFBIG and a full disk as ENOSPC, so the two
    // tests expect different numbers.
    QCOMPARE(result.systemError, EFBIG);
    QCOMPARE(fileBytes(path), old);
    QCOMPARE(QDir(dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"card." + extension});
}

// Reading and writing a QImage needs no window system, so the tests run without a display.
QTEST_GUILESS_MAIN(tst_CardWriter)
#include "tst_cardwriter.moc"
