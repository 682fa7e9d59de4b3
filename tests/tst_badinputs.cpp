// SPDX-License-Identifier: MIT
#include "bench/peakmemory.h"
#include "rendering/cardcomposer.h"
#include "rendering/cardlayout.h"
#include "rendering/support/inputfile.h"
#include "tests/sanitizer.h"
#include "tests/systemfaults.h"
#include "tests/testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <unistd.h>

// Every file a user can pick, however broken, gives a card or no card, quickly.
class tst_BadInputs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void composeAnswersEveryInput_data();
    void composeAnswersEveryInput();
    void hugeGlyphsCostOnlyTheirVisiblePart();
    void fifoSwappedInAfterTheCheckDoesNotBlock();
    void filesRewrittenDuringCompositionGiveACardOrNone_data();
    void filesRewrittenDuringCompositionGiveACardOrNone();
    void picturesStayWithinTheirMemory_data();
    void picturesStayWithinTheirMemory();
    void aPictureWhoseThreadsCannotStartStillAnswers_data();
    void aPictureWhoseThreadsCannotStartStillAnswers();

private:
    QString file(const QString &name, const QByteArray &bytes);
    QString fifo(const QString &name);
    QString linkLoop(const QString &name);
    void addPictureRows(const QString &format, const QByteArray &valid, const char *truncated,
                        const char *garbage);

    QTemporaryDir dir;
    QString content;
    QString background;
    QString font;
};

namespace {

enum class Ink
{
    None,   // no card at all
    Blank,  // a card that is the background alone
    Inked,  // a card with text on it
    Either, // a card, text or not
};

} // namespace

Q_DECLARE_METATYPE(Ink)

namespace {

// The bounds are ten times what a Release build takes; sanitized Debug builds run the
// program's own loops many times slower still.
constexpr qint64 slowdown = underAddressSanitizer ? 10 : 1;

// Sanitizers add their own shadow and quarantine memory to every allocation.
constexpr qint64 memorySlack = slowdown == 1 ? 1 : 2;

constexpr QSize pictureSize(24, 16);
constexpr QRgb paper = qRgb(30, 60, 90);

QByteArray pictureBytes(const char *format)
{
    QImage picture(pictureSize, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 10, y * 15, 90, 255 - x * 5));
    // Nothing where Qt cannot write the format: its rows then read an empty file.
    if (!QImageWriter::supportedImageFormats().contains(QByteArray(format).toLower()))
        return {};
    return encodedPicture(picture, format);
}

// Formats that Qt reads but does not write, made by hand: 2 x 1 pixels each. The TGA carries a
// one-byte image ID: one without ID starts like a cursor file, and content detection takes it
// for one.
const QByteArray gifBytes("GIF89a\x02\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff"
                          "\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00\x3b",
                          35);
const QByteArray tgaBytes("\x01\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x01\x00\x18\x00"
                          "I\x00\x00\xff\xff\x00\x00"
                          "\x00\x00\x00\x00\x00\x00\x00\x00TRUEVISION-XFILE.\x00",
                          51);
const QByteArray svgBytes("<svg xmlns='http://www.w3.org/2000/svg' width='24' height='16'>"
                          "<rect width='24' height='16' fill='#1e3c5a'/></svg>");

// The two-pixel GIF drawn onto a logical screen of the given size.
QByteArray gifOnScreen(quint16 width, quint16 height)
{
    QByteArray bytes = gifBytes;
    qToLittleEndian(width, bytes.data() + 6);
    qToLittleEndian(height, bytes.data() + 8);
    return bytes;
}

// The SVG picture gzip-compressed, as .svgz files are.
QByteArray svgzBytes()
{
    const QByteArray zlib = qCompress(svgBytes, 9); // 4-byte size, zlib header, deflate, Adler-32
    QByteArray trailer(8, '\0');
    qToLittleEndian(crc32(svgBytes), trailer.data());
    qToLittleEndian(quint32(svgBytes.size()), trailer.data() + 4);
    return QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) +
           zlib.mid(6, zlib.size() - 10) + trailer;
}

// The Qt image plugin that reads pictures with this file suffix.
QString imagePluginFor(const QByteArray &suffix)
{
    const QHash<QByteArray, QByteArray> shared{{"jpg", "jpeg"}, {"svgz", "svg"}, {"cur", "ico"}};
    return QStringLiteral("libq%1.so").arg(QString::fromLatin1(shared.value(suffix, suffix)));
}

// The file's first bytes, which name the format, then noise.
QByteArray headerThenGarbage(const QByteArray &valid)
{
    QByteArray bytes = valid.left(std::min(16, valid.size() / 4));
    QRandomGenerator noise(2027);
    while (bytes.size() < valid.size())
        bytes.append(char(noise.bounded(256)));
    return bytes;
}

bool hasInk(const QImage &card, const QImage &background)
{
    return card != background;
}

} // namespace

QString tst_BadInputs::file(const QString &name, const QByteArray &bytes)
{
    return writeTestFile(dir.filePath(name), bytes);
}

QString tst_BadInputs::fifo(const QString &name)
{
    const QString path = dir.filePath(name);
    if (missingFaultInjector(FaultInjector::Fifo).isEmpty() && !makeFifo(path))
        qFatal("cannot make the FIFO %s", qPrintable(path));
    return path;
}

QString tst_BadInputs::linkLoop(const QString &name)
{
    const QString path = dir.filePath(name);
    if (missingFaultInjector(FaultInjector::SymbolicLink).isEmpty() && !makeLink(name, path))
        qFatal("cannot make the link %s", qPrintable(path));
    return path;
}

void tst_BadInputs::initTestCase()
{
    QVERIFY(dir.isValid());
    content = file("good.card", "新年快乐\n万事如意\n此致");
    background = writeTestPicture(dir.filePath("good.png"), filledPicture(400, 240, paper), "PNG");
    font = sampleFile("fonts/font.TTF");

    file("empty.card", "");
    QByteArray longLine;
    longLine.reserve(50'000'004);
    while (longLine.size() < 50'000'000)
        longLine.append("新年快乐万事如意");
    file("long-line.card", longLine);
    file("many-lines.card", QByteArray("福\n").repeated(1'000'000));
    QFile huge(dir.filePath("2-gib.card")); // sparse: no disk space taken
    QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(2) << 30));
    QFile hugest(dir.filePath("20-gb.card"));
    QVERIFY(hugest.open(QIODevice::WriteOnly) && hugest.resize(20'000'000'000));
    QFile greeted(dir.filePath("greeting-then-2-gib.card"));
    QVERIFY(greeted.open(QIODevice::WriteOnly) && greeted.write("新年快乐\n") > 0 &&
            greeted.resize(qint64(2) << 30));
    file("invalid-utf8.card", "\xff\xfe\xc3\x28\n\xe2\x82\n\xf0\x9f\x98\n\xed\xa0\x80\n\xc0\xaf");
    file("utf16-bom.card",
         QByteArray("\xff\xfe", 2) +
             QByteArray(reinterpret_cast<const char *>(u"新年快乐\n万事如意"), 2 * 9));
    file("gbk.card",
         QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("新年快乐\n万事如意")));
    file("nul-bytes.card", QByteArray("新\0年\n\0\0\0\nX\0", 14));
    file("missing-glyphs.card", "ሰላም ᏣᎳᎩ \xf4\x8f\xbf\xbd");
    // Runs that add no width: shaping time grows with the square of their length.
    const auto between = [&](const char *name, char16_t filler, int count) {
        file(
            name,
            (QStringLiteral("新") + QString(count, QChar(filler)) + QStringLiteral("年")).toUtf8());
    };
    between("zero-width-spaces.card", 0x200b, 40'000);
    between("zero-width-joiners.card", 0x200d, 80'000);
    between("zero-width-non-joiners.card", 0x200c, 80'000);
    between("variation-selectors.card", 0xfe0f, 80'000);
    between("soft-hyphens.card", 0x00ad, 80'000);
    between("word-joiners.card", 0x2060, 80'000);
    between("byte-order-marks.card", 0xfeff, 80'000);
    file("accents.card", ("a" + QString(32'000, QChar(0x0301))).toUtf8());
    file("20-mb-of-accents.card", ("a" + QString(10'000'000, QChar(0x0301))).toUtf8());
    file("accents-between-spaces.card",
         ("a" + QString::fromUtf16(u"\u0301\u200b").repeated(3'000'000) + "b").toUtf8());
    file("latin-then-arabic.card",
         ("Happy " + QStringLiteral("سنة جديدة سعيدة ").repeated(300'000)).toUtf8());
    file("mixed-directions.card",
         QStringLiteral("Happy New Year سنة جديدة سعيدة 2025 ").repeated(100'000).toUtf8());
    fifo("fifo");
    linkLoop("loop");

    file("empty.ttf", "");
    file("text.ttf", "This is not a font.\n");
    file("zip.ttf", QByteArray("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10) + QByteArray(200, 'z'));
    QFile sampleFont(font);
    QVERIFY(sampleFont.open(QIODevice::ReadOnly));
    file("truncated.ttf", sampleFont.read(64 * 1024));

    file("huge.png", pngDeclaring(100000, 100000));
    // Complete pictures of zeros, each decoding to well over a gigabyte.
    const QByteArray hugePng = pngOfZeros(22000, 22000, 8, 2);
    file("png-in.ico", icoWrapping(hugePng));
    file("png-in.icns", icnsWrapping(hugePng));
    file("png-in.mng", mngWrapping(QSize(256, 256), hugePng));
    file("png-in.svg", svgWrapping(hugePng));
    file("progressive.jpg", progressiveJpegDeclaring(14000, 14000));
    file("no-pixels.tga", tgaDeclaring(4000, 4000, 0));
    // Stored top row first, as its negative height says.
    QByteArray topDown = pictureBytes("BMP");
    const auto setField = [&topDown](int at, qint32 value) {
        const qint32 stored = qToLittleEndian(value);
        topDown.replace(at, 4, reinterpret_cast<const char *>(&stored), 4);
    };
    setField(18, 20000);
    setField(22, -20000);
    file("top-down.bmp", topDown);
    file("no-colour-map.tga", tgaDeclaring(100, 1, 10'000));
    file("rgba64.png", pngOfZeros(14000, 14000, 16, 6));
    file("huge-screen.gif", gifOnScreen(15000, 15000));
    file("many-samples.tif", tiffOfManySamples());
    file("huge-text.png", pngWithHugeChunk("tEXt"));
    file("zlib-tail.png", pngWithZlibTail(100, 100, qint64(2) << 30));
}

void tst_BadInputs::addPictureRows(const QString &format, const QByteArray &valid,
                                   const char *truncated, const char *garbage)
{
    const auto ink = [](const char *outcome) {
        return QByteArray(outcome) == "card" ? Ink::Either : Ink::None;
    };
    const QString name = QStringLiteral("picture.") + format;
    QTest::addRow("%s picture", qPrintable(format))
        << content << file("valid-" + name, valid) << font << Ink::Either << 1000;
    QTest::addRow("empty %s picture", qPrintable(format))
        << content << file("empty-" + name, {}) << font << Ink::None << 1000;
    QTest::addRow("truncated %s picture", qPrintable(format))
        << content << file("truncated-" + name, valid.left(valid.size() / 2)) << font
        << ink(truncated) << 1000;
    QTest::addRow("%s header then garbage", qPrintable(format))
        << content << file("garbage-" + name, headerThenGarbage(valid)) << font << ink(garbage)
        << 1000;
}

void tst_BadInputs::composeAnswersEveryInput_data()
{
    QTest::addColumn<QString>("contentPath");
    QTest::addColumn<QString>("backgroundPath");
    QTest::addColumn<QString>("fontPath");
    QTest::addColumn<Ink>("ink");
    QTest::addColumn<int>("boundMs");

    // Pictures: whether a decoder salvages a damaged file is its own choice (a plain PPM header
    // with noise after it is a valid picture of noise); it must never crash or read beyond the
    // file.
    addPictureRows("png", pictureBytes("PNG"), "none", "none");
    addPictureRows("jpg", pictureBytes("JPEG"), "none", "none");
    addPictureRows("bmp", pictureBytes("BMP"), "card", "none");
    addPictureRows("gif", gifBytes, "none", "none");
    addPictureRows("tiff", pictureBytes("TIFF"), "none", "none");
    addPictureRows("webp", pictureBytes("WEBP"), "none", "none");
    addPictureRows("ico", pictureBytes("ICO"), "none", "none");
    addPictureRows("cur", pictureBytes("CUR"), "none", "none");
    addPictureRows("icns", pictureBytes("ICNS"), "none", "none");
    addPictureRows("ppm", pictureBytes("PPM"), "none", "card");
    addPictureRows("pgm", pictureBytes("PGM"), "none", "card");
    addPictureRows("pbm", pictureBytes("PBM"), "none", "card");
    addPictureRows("xbm", pictureBytes("XBM"), "card", "none");
    addPictureRows("xpm", pictureBytes("XPM"), "none", "none");
    addPictureRows("wbmp", pictureBytes("WBMP"), "none", "card");
    addPictureRows("svg", svgBytes, "none", "none");
    addPictureRows("svgz", svgzBytes(), "none", "none");
    addPictureRows("mng", mngWrapping(pictureSize, pictureBytes("PNG")), "none", "none");

    const QString folder = dir.path();
    QTest::newRow("PNG declaring 100000 x 100000")
        << content << folder + "/huge.png" << font << Ink::None << 1000;
    QTest::newRow("GIF of 2 x 1 pixels on a screen of 15000 x 15000")
        << content << folder + "/huge-screen.gif" << font << Ink::None << 1000;
    QTest::newRow("ICO of 256 x 256 holding a PNG of 22000 x 22000")
        << content << folder + "/png-in.ico" << font << Ink::None << 1000;
    QTest::newRow("ICNS holding a PNG of 22000 x 22000")
        << content << folder + "/png-in.icns" << font << Ink::None << 1000;
    QTest::newRow("MNG of 256 x 256 holding a PNG of 22000 x 22000")
        << content << folder + "/png-in.mng" << font << Ink::None << 1000;
    QTest::newRow("SVG of 24 x 16 showing a PNG of 22000 x 22000")
        << content << folder + "/png-in.svg" << font << Ink::None << 1000;
    QTest::newRow("progressive JPEG of 4 KB declaring 14000 x 14000")
        << content << folder + "/progressive.jpg" << font << Ink::None << 1000;
    QTest::newRow("16-bit RGBA PNG of 14000 x 14000")
        << content << folder + "/rgba64.png" << font << Ink::None << 1000;
    QTest::newRow("top-down BMP declaring 20000 x 20000")
        << content << folder + "/top-down.bmp" << font << Ink::None << 1000;
    // TGA is not read: Qt's reader takes an image ID for pixels and goes on reading a byte at a
    // time past the end of the file; without one, the file starts as a cursor does.
    QTest::newRow("TGA with an image ID")
        << content << file("id.tga", tgaBytes) << font << Ink::None << 1000;
    QTest::newRow("TGA without an image ID")
        << content << file("plain.tga", tgaOf(filledPicture(24, 16, paper), 0)) << font << Ink::None
        << 1000;
    QTest::newRow("TGA of 45 bytes declaring 4000 x 4000")
        << content << folder + "/no-pixels.tga" << font << Ink::None << 1000;
    QTest::newRow("TIFF of 262 bytes, 65535 pixels of 65535 samples")
        << content << folder + "/many-samples.tif" << font << Ink::None << 100;
    QTest::newRow("PNG of 57 bytes with a tEXt chunk of 1 GiB")
        << content << folder + "/huge-text.png" << font << Ink::None << 1000;
    QTest::newRow("PNG of 57 bytes with an iTXt chunk of 1 GiB")
        << content << file("huge-itxt.png", pngWithHugeChunk("iTXt")) << font << Ink::None << 1000;
    // Its 64 scans are read, over coefficients for every block of 8192 x 8192 pixels: 1.4 s on a
    // busy machine, where all 1400 took 10.9 s.
    QTest::newRow("progressive JPEG of 8192 x 8192 in 1400 empty scans")
        << content << file("empty-scans.jpg", progressiveJpegOfEmptyScans(8192, 8192, 1400)) << font
        << Ink::None << 3000;
    QTest::newRow("PNG of 2,000,000 empty text chunks")
        << content
        << file("many-chunks.png",
                pngWithChunk(pictureBytes("PNG"), pngChunk("tEXt", {}).repeated(2'000'000)))
        << font << Ink::None << 1000;
    QTest::newRow("PNG whose zlib stream runs 2 GiB past its rows")
        << content << folder + "/zlib-tail.png" << font << Ink::None << 1000;
    QTest::newRow("TGA of 45 bytes declaring a colour map of 10,000 entries")
        << content << folder + "/no-colour-map.tga" << font << Ink::None << 1000;
    QTest::newRow("background is a FIFO")
        << content << folder + "/fifo" << font << Ink::None << 1000;
    QTest::newRow("background is a link loop")
        << content << folder + "/loop" << font << Ink::None << 1000;

    QTest::newRow("zero-byte font")
        << content << background << folder + "/empty.ttf" << Ink::None << 1000;
    QTest::newRow("text file named .ttf")
        << content << background << folder + "/text.ttf" << Ink::None << 1000;
    QTest::newRow("ZIP file named .ttf")
        << content << background << folder + "/zip.ttf" << Ink::None << 1000;
    QTest::newRow("truncated font")
        << content << background << folder + "/truncated.ttf" << Ink::None << 1000;
    QTest::newRow("font is a FIFO")
        << content << background << folder + "/fifo" << Ink::None << 1000;
    QTest::newRow("font collection")
        << content << background << FONT_SEEDS_DIR "/wqy-microhei-collection.ttc" << Ink::Inked
        << 1000;
    QTest::newRow("font has no glyph for the text")
        << folder + "/missing-glyphs.card" << background << font << Ink::Inked << 1000;

    QTest::newRow("content of 0 bytes")
        << folder + "/empty.card" << background << font << Ink::Blank << 1000;
    QTest::newRow("content of 50 MB on one line")
        << folder + "/long-line.card" << background << font << Ink::Inked << 3000;
    // Reading stops 64 MiB into a line: past that, whether another line follows could only be
    // told by reading to the end, however far that is.
    QTest::newRow("content of 2 GiB of NUL bytes on one line")
        << folder + "/2-gib.card" << background << font << Ink::None << 1000;
    QTest::newRow("content of 20 GB of NUL bytes on one line")
        << folder + "/20-gb.card" << background << font << Ink::None << 1000;
    QTest::newRow("content of a greeting, then 2 GiB of NUL bytes on one line")
        << folder + "/greeting-then-2-gib.card" << background << font << Ink::None << 1000;
    QTest::newRow("content of 1,000,000 lines")
        << folder + "/many-lines.card" << background << font << Ink::Inked << 2000;
    QTest::newRow("content in invalid UTF-8")
        << folder + "/invalid-utf8.card" << background << font << Ink::Inked << 1000;
    QTest::newRow("content in UTF-16 with a byte-order mark")
        << folder + "/utf16-bom.card" << background << font << Ink::Inked << 1000;
    QTest::newRow("content in GBK")
        << folder + "/gbk.card" << background << font << Ink::Inked << 1000;
    QTest::newRow("content with NUL bytes")
        << folder + "/nul-bytes.card" << background << font << Ink::Inked << 1000;
    QTest::newRow("content is a FIFO")
        << folder + "/fifo" << background << font << Ink::None << 1000;
    QTest::newRow("content is a link loop")
        << folder + "/loop" << background << font << Ink::None << 1000;
    const QString marks = QFINDTESTDATA("fonts/dejavu-sans-subset.ttf");
    QTest::newRow("40,000 zero-width spaces between two characters")
        << folder + "/zero-width-spaces.card" << background << font << Ink::Inked << 1000;
    QTest::newRow("80,000 zero-width joiners")
        << folder + "/zero-width-joiners.card" << background << font << Ink::Inked << 1000;
    QTest::newRow("80,000 zero-width non-joiners")
        << folder + "/zero-width-non-joiners.card" << background << font << Ink::Inked << 1000;
    QTest::newRow("80,000 variation selectors")
        << folder + "/variation-selectors.card" << background << font << Ink::Inked << 1000;
    QTest::newRow("80,000 soft hyphens")
        << folder + "/soft-hyphens.card" << background << font << Ink::Inked << 1000;
    QTest::newRow("80,000 word joiners")
        << folder + "/word-joiners.card" << background << font << Ink::Inked << 1000;
    QTest::newRow("80,000 byte-order marks")
        << folder + "/byte-order-marks.card" << background << font << Ink::Inked << 1000;
    QTest::newRow("32,000 combining accents on one letter")
        << folder + "/accents.card" << background << marks << Ink::Inked << 1000;
    QTest::newRow("20 MB of combining accents on one letter")
        << folder + "/20-mb-of-accents.card" << background << marks << Ink::Inked << 2000;
    QTest::newRow("18 MB of accents between zero-width spaces")
        << folder + "/accents-between-spaces.card" << background << marks << Ink::Inked << 2000;
    QTest::newRow("Latin, then 8 MB of Arabic on one line")
        << folder + "/latin-then-arabic.card" << background << marks << Ink::Inked << 1000;
    QTest::newRow("5 MB of mixed directions on one line")
        << folder + "/mixed-directions.card" << background << marks << Ink::Inked << 1000;
    QTest::newRow("content is a character device")
        << "/dev/zero" << background << font << Ink::None << 1000;
}

void tst_BadInputs::composeAnswersEveryInput()
{
    QFETCH(QString, contentPath);
    QFETCH(QString, backgroundPath);
    QFETCH(QString, fontPath);
    QFETCH(Ink, ink);
    QFETCH(int, boundMs);
    // Rows of FIFOs, link loops and devices need the system to have them.
    for (const QString &path : {contentPath, backgroundPath, fontPath}) {
        std::optional<FaultInjector> needed;
        if (path.endsWith(QLatin1String("/fifo")))
            needed = FaultInjector::Fifo;
        else if (path.endsWith(QLatin1String("/loop")))
            needed = FaultInjector::SymbolicLink;
        else if (path.startsWith(QLatin1String("/dev/")))
            needed = FaultInjector::DeviceFile;
        const QString missing = needed ? missingFaultInjector(*needed) : QString();
        if (!missing.isEmpty()) {
            QTest::qSkip(qPrintable(missing), __FILE__, __LINE__);
            return;
        }
    }

    // A card from a picture format needs that format's image plugin, as the user's system has
    // it or not.
    const QByteArray format = QFileInfo(backgroundPath).suffix().toLatin1();
    if (ink != Ink::None && !format.isEmpty() &&
        !QImageReader::supportedImageFormats().contains(format)) {
        // QSKIP's expansion itself, which clang's -Wpedantic rejects with one argument.
        QTest::qSkip(qPrintable(QStringLiteral("the image plugin %1 (for .%2) is not installed")
                                    .arg(imagePluginFor(format), QString::fromLatin1(format))),
                     __FILE__, __LINE__);
        return;
    }

    QElapsedTimer clock;
    clock.start();
    const std::optional<QImage> card = composeCard(contentPath, backgroundPath, fontPath,
                                                   QStringLiteral("red"), cardTextPixelSize);
    const qint64 elapsed = clock.elapsed();

    QVERIFY2(
        elapsed <= boundMs * slowdown,
        qPrintable(QStringLiteral("took %1 ms, bound %2 ms").arg(elapsed).arg(boundMs * slowdown)));
    if (ink == Ink::None) {
        QVERIFY2(!card, "a card from unusable input");
        return;
    }
    QVERIFY2(card, "no card from usable input");
    const QImage picture = QImage(backgroundPath).convertToFormat(QImage::Format_RGB888);
    QCOMPARE(card->size(), picture.size());
    if (ink == Ink::Blank)
        QVERIFY2(!hasInk(*card, picture), "text drawn from empty content");
    if (ink == Ink::Inked)
        QVERIFY2(hasInk(*card, picture), "no text drawn");
}

void tst_BadInputs::hugeGlyphsCostOnlyTheirVisiblePart()
{
    QFile sampleFont(font);
    QVERIFY(sampleFont.open(QIODevice::ReadOnly));
    // An em 16 units high, FreeType's smallest: every glyph grows some sixty times, to tens of
    // thousands of pixels at this size.
    const QString tinyEm = file("tiny-em.ttf", withUnitsPerEm(sampleFont.readAll(), 16));
    // A full block fills its glyph box, 31250 pixels square here: the picture is tall enough
    // to reach its top, some 1500 pixels down (the ascent is 29000 pixels).
    const QString block = file("block.card", "█");
    const QImage picture = filledPicture(400, 2000, paper);
    const QString tall = writeTestPicture(dir.filePath("tall.png"), picture, "PNG");

    QElapsedTimer clock;
    clock.start();
    const std::optional<QImage> card = composeCard(block, tall, tinyEm, "red", 500);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed <= 1000 * slowdown, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
    QVERIFY(card);
    QVERIFY2(hasInk(*card, picture), "the visible part of the glyphs is not drawn");
}

void tst_BadInputs::fifoSwappedInAfterTheCheckDoesNotBlock()
{
    SKIP_WITHOUT(FaultInjector::Fifo);
    // composeCard checks the path first; a FIFO put in its place before the file is opened
    // must still be refused at once, not wait for a writer.
    QElapsedTimer clock;
    clock.start();
    const InputResult<std::unique_ptr<QFile>> opened = openInputFile(dir.filePath("fifo"));
    QVERIFY(!opened);
    QCOMPARE(opened.failure(), CardProblem::NotRegularFile);
    QVERIFY(clock.elapsed() < 1000);
}

void tst_BadInputs::picturesStayWithinTheirMemory_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint64>("allowance"); // bytes beyond six a card pixel
    // Whether the address space asked for is measured rather than the memory touched: a buffer
    // allocated from a chunk's declared length and never filled is not resident.
    QTest::addColumn<bool>("addressSpace");

    const QString folder = dir.path();
    QTest::newRow("PNG of 22000 x 22000 inside an ICO")
        << folder + "/png-in.ico" << false << qint64(100'000'000) << false;
    QTest::newRow("PNG of 22000 x 22000 inside an ICNS")
        << folder + "/png-in.icns" << false << qint64(100'000'000) << false;
    QTest::newRow("PNG of 22000 x 22000 inside an MNG")
        << folder + "/png-in.mng" << false << qint64(100'000'000) << false;
    QTest::newRow("PNG of 22000 x 22000 inside an SVG")
        << folder + "/png-in.svg" << false << qint64(100'000'000) << false;
    QTest::newRow("progressive JPEG declaring 14000 x 14000")
        << folder + "/progressive.jpg" << false << qint64(100'000'000) << false;
    QTest::newRow("16-bit RGBA PNG of 14000 x 14000")
        << folder + "/rgba64.png" << false << qint64(100'000'000) << false;
    QTest::newRow("16-bit RGBA PNG of 4000 x 3000")
        << file("rgba64-small.png", pngOfZeros(4000, 3000, 16, 6)) << true << qint64(100'000'000)
        << false;
    QTest::newRow("8-bit grey PNG of 6000 x 4000")
        << file("grey.png", pngOfZeros(6000, 4000, 8, 0)) << true << qint64(100'000'000) << false;
    QTest::newRow("progressive JPEG declaring 6000 x 4000")
        << file("progressive-photo.jpg", progressiveJpegDeclaring(6000, 4000)) << true
        << qint64(100'000'000) << false;
    for (const char *type : {"tEXt", "zTXt", "iTXt", "sPLT"})
        QTest::newRow(
            qPrintable(QStringLiteral("PNG of 57 bytes with a %1 chunk of 1 GiB").arg(type)))
            << file(QStringLiteral("huge-%1.png").arg(type), pngWithHugeChunk(type)) << false
            << qint64(50'000'000) << true;
}

void tst_BadInputs::picturesStayWithinTheirMemory()
{
    QFETCH(QString, picture);
    QFETCH(bool, accepted);
    QFETCH(qint64, allowance);
    QFETCH(bool, addressSpace);

    // In a process of its own: its peak is the decoder's alone.
    const QStringList arguments = addressSpace
                                      ? QStringList{QStringLiteral("--address-space"), picture}
                                      : QStringList{picture};
    const std::optional<QVector<qint64>> measured =
        measureInChild(QStringLiteral(PICTURE_PEAK), arguments, dir.path());
    QVERIFY2(measured && measured->size() == 3, "the decoding process failed");
    const qint64 idleKiB = measured->at(0);
    const qint64 peakKiB = measured->at(1);
    const qint64 cardPixels = measured->at(2);
    QCOMPARE(cardPixels > 0, accepted);
    // Six bytes a card pixel and the allowance.
    const qint64 boundKiB = (6 * cardPixels + allowance) / 1024 * memorySlack;
    QVERIFY2(peakKiB - idleKiB <= boundKiB,
             qPrintable(QStringLiteral("%1 KiB above idle, bound %2 KiB")
                            .arg(peakKiB - idleKiB)
                            .arg(boundKiB)));
}

void tst_BadInputs::aPictureWhoseThreadsCannotStartStillAnswers_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("made"); // what the program makes when it makes a card
    // A palette picture goes through Qt's reader and a conversion of 1.5 MB.
    const QImage picture = texturedPicture(1500, 1000, QImage::Format_RGB888);
    const QString palette =
        file("palette-with-itxt.png",
             pngWithChunk(encodedPicture(picture.convertToFormat(QImage::Format_Indexed8), "PNG"),
                          pngChunk("iTXt", QByteArray("Author\0\0\0\0\0us", 13))));
    QTest::newRow("palette PNG with iTXt, decoded")
        << QStringLiteral(PICTURE_PEAK) << QStringList{palette} << QString();
    // A JPEG card of an RGB PNG is made a band at a time, the bands decoded by a thread of their
    // own where there is one.
    const QString rgb = writeTestPicture(dir.filePath("rgb.png"), picture, "PNG");
    const QString card = dir.filePath("threadless.jpg");
    QTest::newRow("JPEG card of an RGB PNG")
        << QStringLiteral(NEWYEAR_CARD_PROGRAM)
        << QStringList{"render", "--content", content, "--background", rgb, "--font",
                       font,     "--output",  card}
        << card;
}

// Where no thread can be started, as when the address space left cannot hold a thread's stack,
// a picture whose conversion Qt would share out over its threads, or whose card would be made by
// two, still makes its card, or none.
void tst_BadInputs::aPictureWhoseThreadsCannotStartStillAnswers()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, made);
    SKIP_WITHOUT(FaultInjector::ResourceLimit);
    if (underAddressSanitizer)
        QSKIP("the sanitizer's shadow memory needs more address space than the limit leaves");
    // Every thread's stack, as large as the stack limit, is more than the address space.
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral("/bin/sh"),
                QStringList{QStringLiteral("-c"),
                            QStringLiteral("ulimit -v 3000000 && ulimit -s 3500000 && exec \"$@\""),
                            QStringLiteral("sh"), program} +
                    arguments);
    const bool finished = child.waitForFinished(30'000 * int(slowdown));
    if (!finished)
        child.kill();
    QVERIFY2(finished, "the process hangs");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    if (made.isEmpty()) {
        const QList<QByteArray> numbers = child.readAllStandardOutput().simplified().split(' ');
        QCOMPARE(numbers.size(), 3);
        QVERIFY(numbers[2] == "0" || numbers[2] == "1500000");
    } else {
        QCOMPARE(QImage(made).size(), QSize(1500, 1000));
    }
}

void tst_BadInputs::filesRewrittenDuringCompositionGiveACardOrNone_data()
{
    QTest::addColumn<QString>("rewritten");
    QTest::newRow("content") << "content";
    QTest::newRow("background") << "background";
    QTest::newRow("font") << "font";
}

// Editors that save by truncating rewrite a file in place while a card may be composed from it:
// the program never takes a signal, and a card, when one is made, is the card of bytes the file
// held at some moment, never a mixture.
void tst_BadInputs::filesRewrittenDuringCompositionGiveACardOrNone()
{
    QFETCH(QString, rewritten);
    QFile source(rewritten == "content"      ? dir.filePath("long-line.card")
                 : rewritten == "background" ? background
                                             : font);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray whole = source.read(16 << 20);
    const QString path = file("rewritten-" + rewritten, whole);
    const auto composeWith = [&](const QString &changed, FontCache &fonts) {
        return composeCard(rewritten == "content" ? changed : content,
                           rewritten == "background" ? changed : background,
                           rewritten == "font" ? changed : font, QStringLiteral("red"),
                           cardTextPixelSize, fonts);
    };

    // Emptied, then written in pieces, half the file some rounds and all of it others.
    constexpr int piece = 64 * 1024;
    const int lengths[] = {int(whole.size()), int(whole.size()) / 2};
    std::atomic<bool> composing{true};
    // Plain system calls: the editor thread must not need Qt's per-thread data.
    const QByteArray target = QFile::encodeName(path);
    std::thread editor([&] {
        for (int round = 0; composing; ++round) {
            const int fd = ::open(target.constData(), O_WRONLY | O_TRUNC);
            if (fd < 0)
                return;
            const int length = lengths[round % 2];
            for (int at = 0; at < length; at += piece)
                if (::write(fd, whole.constData() + at, std::size_t(std::min(piece, length - at))) <
                    0)
                    break;
            ::close(fd);
        }
    });
    FontCache fonts;
    std::vector<QImage> cards;
    for (int round = 0; round < 40; ++round)
        if (const std::optional<QImage> card = composeWith(path, fonts))
            cards.push_back(*card);
    composing = false;
    editor.join();
    qInfo("%d of 40 compositions made a card", int(cards.size()));

    // Every length the file passed through, the two whole writes first, and the card of each,
    // made from a file of its own only when needed. A write grows the file a page at a time.
    constexpr int page = 4096;
    QVector<int> states{lengths[0], lengths[1]};
    for (int at = 0; at < lengths[0]; at += page)
        if (!states.contains(at))
            states << at;
    QHash<int, std::optional<QImage>> stateCards;
    const auto cardOfState = [&](int length) -> const std::optional<QImage> & {
        if (!stateCards.contains(length)) {
            FontCache own;
            stateCards.insert(
                length, composeWith(file(QStringLiteral("state-%1-%2").arg(rewritten).arg(length),
                                         whole.left(length)),
                                    own));
        }
        return stateCards[length];
    };
    for (const QImage &card : cards) {
        const bool known = std::any_of(states.cbegin(), states.cend(), [&](int length) {
            const std::optional<QImage> &expected = cardOfState(length);
            return expected && *expected == card;
        });
        QVERIFY2(known, "a card that no content of the file makes");
    }
}

QTEST_GUILESS_MAIN(tst_BadInputs)
#include "tst_badinputs.moc"
