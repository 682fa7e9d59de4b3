#include "cardcomposer.h"
#include "cardwriter.h"
#include "mappedfile.h"
#include "regularfile.h"
#include "testfiles.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

// Every file a user can pick, however broken, gives a card or no card, quickly; saving never
// leaves a damaged or stray file behind.
class tst_BadInputs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void composeAnswersEveryInput_data();
    void composeAnswersEveryInput();
    void hugeGlyphsCostOnlyTheirVisiblePart();
    void fifoSwappedInAfterTheCheckDoesNotBlock();
    void saveNeverLosesAFile_data();
    void saveNeverLosesAFile();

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

// The bounds are ten times what a Release build takes; sanitized Debug builds run the
// program's own loops many times slower still.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 slowdown = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr qint64 slowdown = 10;
#else
constexpr qint64 slowdown = 1;
#endif
#else
constexpr qint64 slowdown = 1;
#endif

constexpr QSize pictureSize(24, 16);
constexpr QRgb paper = qRgb(30, 60, 90);

QByteArray pictureBytes(const char *format)
{
    QImage picture(pictureSize, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 10, y * 15, 90, 255 - x * 5));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, format))
        qFatal("cannot encode a %s picture", format);
    return bytes;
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

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// An MNG holding one PNG frame, its chunks kept as they are.
QByteArray mngBytes()
{
    QByteArray header = bigEndian(pictureSize.width()) + bigEndian(pictureSize.height()) +
                        bigEndian(1) + QByteArray(16, '\0');
    const QByteArray mhdr = "MHDR" + header;
    const QByteArray mend = "MEND";
    return QByteArray("\x8aMNG\r\n\x1a\n", 8) + bigEndian(28) + mhdr + bigEndian(crc32(mhdr)) +
           pictureBytes("PNG").mid(8) + bigEndian(0) + mend + bigEndian(crc32(mend));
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

bool hasInk(const QImage &card, const QImage &background) { return card != background; }

QStringList entries(const QDir &dir)
{
    return dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
}

} // namespace

QString tst_BadInputs::file(const QString &name, const QByteArray &bytes)
{
    return writeTestFile(dir.filePath(name), bytes);
}

QString tst_BadInputs::fifo(const QString &name)
{
    const QString path = dir.filePath(name);
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        qFatal("cannot make the FIFO %s", qPrintable(path));
    return path;
}

QString tst_BadInputs::linkLoop(const QString &name)
{
    const QString path = dir.filePath(name);
    if (::symlink(QFile::encodeName(name).constData(), QFile::encodeName(path).constData()) != 0)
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
    file("invalid-utf8.card", "\xff\xfe\xc3\x28\n\xe2\x82\n\xf0\x9f\x98\n\xed\xa0\x80\n\xc0\xaf");
    file("utf16-bom.card",
         QByteArray("\xff\xfe", 2) +
             QByteArray(reinterpret_cast<const char *>(u"新年快乐\n万事如意"), 2 * 9));
    file("gbk.card",
         QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("新年快乐\n万事如意")));
    file("nul.card", QByteArray("新\0年\n\0\0\0\nX\0", 14));
    file("missing-glyphs.card", "ሰላም ᏣᎳᎩ \xf4\x8f\xbf\xbd");
    fifo("fifo");
    linkLoop("loop");

    file("empty.ttf", "");
    file("text.ttf", "This is not a font.\n");
    file("zip.ttf", QByteArray("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10) + QByteArray(200, 'z'));
    QFile sampleFont(font);
    QVERIFY(sampleFont.open(QIODevice::ReadOnly));
    file("truncated.ttf", sampleFont.read(64 * 1024));

    file("huge.png", pngDeclaring(100000, 100000));
    file("huge-screen.gif", gifOnScreen(15000, 15000));
}

void tst_BadInputs::addPictureRows(const QString &format, const QByteArray &valid,
                                   const char *truncated, const char *garbage)
{
    const auto ink = [](const char *outcome) {
        return QByteArray(outcome) == "card" ? int(Ink::Either) : int(Ink::None);
    };
    const QString name = QStringLiteral("picture.") + format;
    QTest::addRow("%s picture", qPrintable(format))
        << content << file("valid-" + name, valid) << font << int(Ink::Either) << 100;
    QTest::addRow("empty %s picture", qPrintable(format))
        << content << file("empty-" + name, {}) << font << int(Ink::None) << 100;
    QTest::addRow("truncated %s picture", qPrintable(format))
        << content << file("truncated-" + name, valid.left(valid.size() / 2)) << font
        << ink(truncated) << 100;
    QTest::addRow("%s header then garbage", qPrintable(format))
        << content << file("garbage-" + name, headerThenGarbage(valid)) << font << ink(garbage)
        << 100;
}

void tst_BadInputs::composeAnswersEveryInput_data()
{
    QTest::addColumn<QString>("contentPath");
    QTest::addColumn<QString>("backgroundPath");
    QTest::addColumn<QString>("fontPath");
    QTest::addColumn<int>("ink");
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
    addPictureRows("tga", tgaBytes, "none", "none");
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
    addPictureRows("mng", mngBytes(), "none", "none");

    const QString folder = dir.path();
    QTest::newRow("PNG declaring 100000 x 100000")
        << content << folder + "/huge.png" << font << int(Ink::None) << 100;
    QTest::newRow("GIF of 2 x 1 pixels on a screen of 15000 x 15000")
        << content << folder + "/huge-screen.gif" << font << int(Ink::None) << 100;
    QTest::newRow("background is a FIFO")
        << content << folder + "/fifo" << font << int(Ink::None) << 100;
    QTest::newRow("background is a link loop")
        << content << folder + "/loop" << font << int(Ink::None) << 100;

    QTest::newRow("zero-byte font")
        << content << background << folder + "/empty.ttf" << int(Ink::None) << 100;
    QTest::newRow("text file named .ttf")
        << content << background << folder + "/text.ttf" << int(Ink::None) << 100;
    QTest::newRow("ZIP file named .ttf")
        << content << background << folder + "/zip.ttf" << int(Ink::None) << 100;
    QTest::newRow("truncated font")
        << content << background << folder + "/truncated.ttf" << int(Ink::None) << 100;
    QTest::newRow("font is a FIFO")
        << content << background << folder + "/fifo" << int(Ink::None) << 100;
    QTest::newRow("font collection")
        << content << background << "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
        << int(Ink::Inked) << 200;
    QTest::newRow("font has no glyph for the text")
        << folder + "/missing-glyphs.card" << background << font << int(Ink::Inked) << 100;

    QTest::newRow("content of 0 bytes")
        << folder + "/empty.card" << background << font << int(Ink::Blank) << 100;
    QTest::newRow("content of 50 MB on one line")
        << folder + "/long-line.card" << background << font << int(Ink::Inked) << 3000;
    // Where /tmp is a tmpfs, the first touch of each page of the sparse file allocates it:
    // half a million page faults, slow in a loaded virtual machine.
    QTest::newRow("content of 2 GiB of NUL bytes on one line")
        << folder + "/2-gib.card" << background << font << int(Ink::Inked) << 60000;
    QTest::newRow("content of 1,000,000 lines")
        << folder + "/many-lines.card" << background << font << int(Ink::Inked) << 2000;
    QTest::newRow("content in invalid UTF-8")
        << folder + "/invalid-utf8.card" << background << font << int(Ink::Inked) << 100;
    QTest::newRow("content in UTF-16 with a byte-order mark")
        << folder + "/utf16-bom.card" << background << font << int(Ink::Inked) << 100;
    QTest::newRow("content in GBK")
        << folder + "/gbk.card" << background << font << int(Ink::Inked) << 100;
    QTest::newRow("content with NUL bytes")
        << folder + "/nul.card" << background << font << int(Ink::Inked) << 100;
    QTest::newRow("content is a FIFO")
        << folder + "/fifo" << background << font << int(Ink::None) << 100;
    QTest::newRow("content is a link loop")
        << folder + "/loop" << background << font << int(Ink::None) << 100;
    QTest::newRow("content is a character device")
        << "/dev/zero" << background << font << int(Ink::None) << 100;
}

void tst_BadInputs::composeAnswersEveryInput()
{
    QFETCH(QString, contentPath);
    QFETCH(QString, backgroundPath);
    QFETCH(QString, fontPath);
    QFETCH(int, ink);
    QFETCH(int, boundMs);

    // A card from a picture format needs that format's image plugin, as the user's system has
    // it or not.
    const QByteArray format = QFileInfo(backgroundPath).suffix().toLatin1();
    if (ink != int(Ink::None) && !format.isEmpty() &&
        !QImageReader::supportedImageFormats().contains(format)) {
        // QSKIP's expansion itself, which clang's -Wpedantic rejects with one argument.
        QTest::qSkip(qPrintable(QStringLiteral("the image plugin %1 (for .%2) is not installed")
                                    .arg(imagePluginFor(format), QString::fromLatin1(format))),
                     __FILE__, __LINE__);
        return;
    }

    QElapsedTimer clock;
    clock.start();
    const std::optional<QImage> card =
        composeCard(contentPath, backgroundPath, fontPath, QStringLiteral("red"), 35);
    const qint64 elapsed = clock.elapsed();

    QVERIFY2(
        elapsed <= boundMs * slowdown,
        qPrintable(QStringLiteral("took %1 ms, bound %2 ms").arg(elapsed).arg(boundMs * slowdown)));
    if (Ink(ink) == Ink::None) {
        QVERIFY2(!card, "a card from unusable input");
        return;
    }
    QVERIFY2(card, "no card from usable input");
    const QImage picture = QImage(backgroundPath).convertToFormat(QImage::Format_RGB888);
    QCOMPARE(card->size(), picture.size());
    if (Ink(ink) == Ink::Blank)
        QVERIFY2(!hasInk(*card, picture), "text drawn from empty content");
    if (Ink(ink) == Ink::Inked)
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
    // composeCard checks the path first; a FIFO put in its place before the file is opened
    // must still be refused at once, not wait for a writer.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!MappedFile::open(dir.filePath("fifo")));
    QVERIFY(!openRegularFile(dir.filePath("fifo")));
    QVERIFY(clock.elapsed() < 1000);
}

void tst_BadInputs::saveNeverLosesAFile_data()
{
    QTest::addColumn<QImage>("card");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>(
        "occupant"); // what the name holds before: "", file, fifo, folder, loop
    QTest::addColumn<int>("outcome");

    const QImage card = filledPicture(40, 30, paper);
    const int written = int(CardWriteResult::Outcome::Written);
    const int failed = int(CardWriteResult::Outcome::Failed);
    const int unknown = int(CardWriteResult::Outcome::UnknownFormat);
    QTest::newRow("null card over an old card") << QImage() << "card.png"
                                                << "file" << failed;
    QTest::newRow("JPEG wider than JPEG allows") << filledPicture(65536, 1, paper) << "card.jpg"
                                                 << "file" << failed;
    QTest::newRow("WebP wider than WebP allows") << filledPicture(16384, 1, paper) << "card.webp"
                                                 << "file" << failed;
    QTest::newRow("unknown extension over an old file") << card << "card.txt"
                                                        << "file" << unknown;
    QTest::newRow("name of a folder") << card << "card.png"
                                      << "folder" << failed;
    QTest::newRow("folder that does not exist") << card << "missing/card.png"
                                                << "" << failed;
    QTest::newRow("name of a FIFO") << card << "card.png"
                                    << "fifo" << written;
    QTest::newRow("name of a link loop") << card << "card.png"
                                         << "loop" << written;
}

void tst_BadInputs::saveNeverLosesAFile()
{
    QFETCH(QImage, card);
    QFETCH(QString, name);
    QFETCH(QString, occupant);
    QFETCH(int, outcome);

    QTemporaryDir place;
    QVERIFY(place.isValid());
    const QString path = place.filePath(name);
    const QByteArray oldBytes = "an old card";
    if (occupant == "file")
        writeTestFile(path, oldBytes);
    else if (occupant == "folder")
        QVERIFY(QDir(place.path()).mkdir(name));
    else if (occupant == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (occupant == "loop")
        QCOMPARE(
            ::symlink(QFile::encodeName(name).constData(), QFile::encodeName(path).constData()), 0);
    const QStringList before = entries(QDir(place.path()));

    QElapsedTimer clock;
    clock.start();
    const CardWriteResult result = writeCard(card, path);
    QVERIFY2(clock.elapsed() < 2000 * slowdown, "saving took too long");
    QCOMPARE(int(result.outcome), outcome);

    if (CardWriteResult::Outcome(outcome) == CardWriteResult::Outcome::Written) {
        QVERIFY2(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink(), "no plain file saved");
        QCOMPARE(QImage(path).size(), card.size());
        return;
    }
    QCOMPARE(entries(QDir(place.path())), before);
    if (occupant == "file") {
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), oldBytes);
    }
}

QTEST_GUILESS_MAIN(tst_BadInputs)
#include "tst_badinputs.moc"
