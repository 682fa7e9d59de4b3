// SPDX-License-Identifier: MIT
#include "rendering/cardcomposer.h"
#include "rendering/picture/background.h"
#include "rendering/picture/openpicture.h"
#include "rendering/support/hugepageimage.h"
#include "rendering/support/inputfile.h"
#include "tests/testfiles.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <csetjmp>
#include <cstdio>
#include <functional>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace {

// 67 is 8 blocks of 8 pixels plus 3, and 45 is 5 blocks plus 5, so the last column and row of
// blocks are partly filled. An RGB888 row takes 201 bytes, which QImage pads to 204, so code that
// mistakes the row stride for the row width shows up too.
constexpr int fixtureWidth = 67; // not a whole number of blocks either way
constexpr int fixtureHeight = 45;
// A noisy PNG this large holds over 1 MiB of image data, which is inflated at once.
constexpr int largeWidth = 1000;
constexpr int largeHeight = 600;
// The extra byte is the filter type that starts each PNG row: 1 + 4 * 1000 = 4001. The damaged
// fixtures use this to find, add or drop whole rows in the inflated data, so it holds only for
// 8-bit RGBA without interlacing.
constexpr int largeRgbaRowBytes = 1 + 4 * largeWidth;

// Each value but Baseline makes jpegFixture depart from libjpeg's defaults in one respect, so a
// failing row points at one feature of the format.
enum class JpegKind
{
    Baseline,
    Progressive,
    Grey,
    Cmyk,
    Sampling444,
    Sampling422,
    RestartMarkers,
    ExifRotated,
};

// The manager has to stay the first member: libjpeg hands back a pointer to it, and the error
// handler casts that pointer to the whole struct to reach the jump buffer.
struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf failed;
};

// An Exif block whose first directory holds one orientation entry.
QByteArray exifOrientation(quint16 orientation)
{
    // The lengths are given by hand because the literals hold zero bytes, at which a plain C
    // string would end. MM makes every number after it big-endian; the directory starts 8 bytes
    // into that part and counts one entry.
    QByteArray exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01", 16);
    // Tag 0x0112, type 3 (a 16-bit number), count 1. The value follows, high byte first, so
    // orientation 6 is stored as 00 06.
    exif += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);
    exif += char(orientation >> 8);
    exif += char(orientation & 0xFF);
    // Two of these zeros fill the entry's 4-byte value field, and the other four are the offset of
    // the next directory, zero meaning there is none.
    exif += QByteArray(6, '\0');
    return exif;
}

// Compresses the textured picture in memory with libjpeg, one row at a time. The settings follow
// libjpeg's required order: input layout, defaults, departures from the defaults, start, extra
// markers, rows, finish.
QByteArray jpegFixture(JpegKind kind)
{
    const QImage picture = texturedPicture(fixtureWidth, fixtureHeight, QImage::Format_RGB888);
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    // libjpeg's own handler ends the process, and one that returned would let libjpeg run on in a
    // broken state, so this one jumps back to the setjmp below.
    error.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<JpegError *>(common->err)->failed, 1);
    };
    unsigned char *bytes = nullptr;
    unsigned long size = 0;
    jpeg_create_compress(&info);
    // setjmp gives 0 when first reached, and 1 when the error handler jumps back here.
    if (setjmp(error.failed)) {
        jpeg_destroy_compress(&info);
        std::free(bytes);
        qFatal("cannot make the JPEG fixture");
    }
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = fixtureWidth;
    info.image_height = fixtureHeight;
    const bool grey = kind == JpegKind::Grey;
    const bool cmyk = kind == JpegKind::Cmyk;
    // Components and colour space must be set before jpeg_set_defaults, which chooses the file's
    // colour space and sampling from them.
    info.input_components = grey ? 1 : cmyk ? 4 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    if (kind == JpegKind::Progressive)
        jpeg_simple_progression(&info);
    // Only the brightness component is changed; the two colour components keep their factors of 1
    // by 1. Brightness at 1 by 1 therefore gives 4:4:4 and at 2 by 1 gives 4:2:2, while the other
    // colour kinds keep libjpeg's 2 by 2.
    if (kind == JpegKind::Sampling444 || kind == JpegKind::Sampling422) {
        info.comp_info[0].h_samp_factor = kind == JpegKind::Sampling422 ? 2 : 1;
        info.comp_info[0].v_samp_factor = 1;
    }
    // The interval counts coded units, so a marker follows each of them. With the default sampling
    // a unit covers 16 by 16 pixels, which makes 5 by 3 units for this picture.
    if (kind == JpegKind::RestartMarkers)
        info.restart_interval = 1;
    jpeg_start_compress(&info, TRUE);
    // libjpeg takes extra markers only between the start of compression and the first row. Exif
    // data belongs in APP1, hence JPEG_APP0 + 1.
    if (kind == JpegKind::ExifRotated) {
        const QByteArray exif = exifOrientation(6);
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET *>(exif.constData()),
                          unsigned(exif.size()));
    }
    // Four samples a pixel is the widest case, CMYK, at 268 bytes; RGB uses the first 201 of them
    // and grey the first 67.
    std::vector<JSAMPLE> row(std::size_t(fixtureWidth) * 4);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop and also picks the
    // source row.
    while (info.next_scanline < info.image_height) {
        const uchar *rgb = picture.constScanLine(int(info.next_scanline));
        for (int x = 0; x < fixtureWidth; ++x) {
            if (grey) {
                // Grey is the mean of red and green: 200 and 100 give 150.
                row[std::size_t(x)] = JSAMPLE((rgb[3 * x] + rgb[3 * x + 1]) / 2);
            } else if (cmyk) {
                for (int c = 0; c < 3; ++c)
                    row[std::size_t(4 * x + c)] = rgb[3 * x + c];
                // The fourth sample runs down in steps of 3 and starts again: 255 at x = 0, 129 at
                // x = 42, then 254 at x = 43. The black channel thus differs from pixel to pixel,
                // so a decoder that ignored it would not match.
                row[std::size_t(4 * x + 3)] = JSAMPLE(255 - (x * 3 & 127));
            } else {
                for (int c = 0; c < 3; ++c)
                    row[std::size_t(3 * x + c)] = rgb[3 * x + c];
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing flushes the last data and stores the final address and length in bytes and size,
    // so both may be read only after it.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The output buffer was allocated by jpeg_mem_dest and is not released with the compressor. It
    // is copied here and then freed.
    const QByteArray jpeg(reinterpret_cast<const char *>(bytes), int(size));
    std::free(bytes);
    return jpeg;
}

// How libpng is to write a PNG fixture, beyond its pixels.
struct PngWriting
{
    // A mask of the filters libpng may choose from for each row; a mask with a single filter
    // forces that one on every row.
    int filters = PNG_ALL_FILTERS;
    // The size of libpng's output buffer, which is also the most image data it puts in one IDAT
    // chunk.
    std::size_t chunkBytes = 8192;
    // The base-2 logarithm of the zlib window: 15 stands for 32 KiB, 9 for 512 bytes.
    int windowBits = 15;
    // The fixture's own picture when null.
    QImage picture = {};
};

// A noisy picture of the large size, written with those settings.
PngWriting largeNoise(int filters = PNG_ALL_FILTERS, std::size_t chunkBytes = 8192,
                      int windowBits = 15)
{
    // The members are filled in the order they are declared, so reordering PngWriting would change
    // what these values mean.
    return {filters, chunkBytes, windowBits,
            noisyPicture(largeWidth, largeHeight, QImage::Format_RGBA8888)};
}

// A PNG written by libpng, which writes what Qt's writer does not: interlacing, 16 bits, one
// filter for every row, small chunks, a small zlib window.
QByteArray pngFixture(int colorType, int bitDepth, bool interlaced, PngWriting writing = {})
{
    // Whatever format the caller's picture has, it becomes four bytes a pixel in the order R, G,
    // B, A, which the sample loop below relies on.
    const QImage picture = (writing.picture.isNull() ? texturedPicture(fixtureWidth, fixtureHeight,
                                                                       QImage::Format_RGBA8888)
                                                     : writing.picture)
                               .convertToFormat(QImage::Format_RGBA8888);
    const int width = picture.width();
    const int height = picture.height();
    // With no handlers given, libpng reports an error by jumping to png_jmpbuf, which the setjmp
    // below fills.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    QByteArray out;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        qFatal("cannot make the PNG fixture");
    }
    // libpng hands over its output piece by piece; each piece is appended to the byte array passed
    // as the I/O pointer.
    png_set_write_fn(
        png, &out,
        [](png_structp writer, png_bytep data, png_size_t length) {
            static_cast<QByteArray *>(png_get_io_ptr(writer))
                ->append(reinterpret_cast<const char *>(data), int(length));
        },
        nullptr);
    // Filter, chunk size and window all have to be settled before the first row is compressed.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, writing.filters);
    png_set_compression_buffer_size(png, writing.chunkBytes);
    png_set_compression_window_bits(png, writing.windowBits);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        // The colours differ from entry to entry, so a wrong index shows. The blue value wraps at
        // a byte: entry 40 gives 280, stored as 24. With all 256 entries present, every 8-bit
        // sample is a valid index.
        for (int entry = 0; entry < 256; ++entry)
            palette.push_back({png_byte(entry), png_byte(255 - entry), png_byte(entry * 7)});
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    }
    // Writes what comes before the image data, so the header and the palette must have been set by
    // now.
    png_write_info(png, info);
    // Grey and palette pictures have one channel and take it from the red sample, which serves as
    // the grey level or as the palette index.
    const int channels = colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                         : colorType == PNG_COLOR_TYPE_RGB     ? 3
                                                               : 1;
    // Holds for depths of 8 and 16 only; a smaller depth would give 0 and leave the rows empty.
    const int sampleBytes = bitDepth / 8;
    // Every row is kept until the end because an interlaced picture is written in several passes
    // over the whole image, so libpng needs pointers to all the rows at once.
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(height));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < height; ++y) {
        const uchar *rgba = picture.constScanLine(y);
        std::vector<png_byte> &row = rows[std::size_t(y)];
        // PNG stores the high byte of a 16-bit sample first. That byte is the 8-bit value itself
        // and the low byte is the value with 0x5A flipped in: 0x12 becomes 0x12 0x48. The two
        // always differ, so swapped or repeated bytes do not go unnoticed.
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                for (int b = 0; b < sampleBytes; ++b)
                    row.push_back(png_byte(rgba[4 * x + c] ^ (b * 0x5A)));
        pointers.push_back(row.data());
    }
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// `png` with its image data in one chunk, its zlib stream changed by `change`; every CRC holds.
QByteArray withImageData(const QByteArray &png, const std::function<QByteArray(QByteArray)> &change)
{
    // Image data may be spread over many chunks but forms one zlib stream, so the pieces are
    // joined before the change is applied.
    QByteArray stream;
    QByteArray before;
    for (const QByteArray &chunk : pngChunks(png)) {
        // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so the data starts
        // at 8 and is 12 bytes shorter than the chunk. Chunks of other types are kept only if they
        // come before the image data.
        if (chunk.mid(4, 4) == "IDAT")
            stream += chunk.mid(8, chunk.size() - 12);
        else if (stream.isEmpty())
            before += chunk;
    }
    // The first 8 bytes are the PNG signature, which belongs to no chunk. A new IEND closes the
    // file, since the loop keeps nothing that follows the image data.
    return png.left(8) + before + pngChunk("IDAT", change(stream)) + pngChunk("IEND", {});
}

// The rows a zlib stream holds.
QByteArray inflated(const QByteArray &stream)
{
    // What Qt takes for the size it first tries; it grows as it must.
    const QByteArray sizeHint("\0\0\0\1", 4);
    return qUncompress(sizeHint + stream);
}

// `png` with the byte `fromEnd` bytes before its end inverted.
QByteArray flippedFromEnd(QByteArray png, int fromEnd)
{
    // Counting starts at 1 for the last byte, and fromEnd must lie between 1 and the size. The
    // array is taken by value, so the caller's own stays as it was.
    png[png.size() - fromEnd] = char(~png[png.size() - fromEnd]);
    return png;
}

// The picture as Qt's reader makes it, converted as a card from it always was.
QImage qtDecoded(const QString &path, bool *orientationTagged)
{
    QImageReader reader(path);
    // Many fixtures are written to a file named just "picture", with no suffix to tell the format
    // by.
    reader.setDecideFormatFromContent(true);
    // The pixels stay as they are stored; an orientation tag is reported to the caller and not
    // applied.
    reader.setAutoTransform(false);
    const QImage picture = reader.read();
    *orientationTagged = reader.transformation() != QImageIOHandler::TransformationNone;
    // If Qt cannot read the file the picture is null, and converting it gives a null picture
    // again, which callers take as Qt's refusal.
    return picture.convertToFormat(QImage::Format_RGB888);
}

// A JPEG that Qt writes at that resolution: in dots per inch or per centimetre, whichever is
// closer.
QByteArray jpegAtResolution(int dotsPerMeterX, int dotsPerMeterY)
{
    // JPEG's density field holds whole numbers per inch or per centimetre, so a value per metre is
    // rounded on the way: 11811 a metre is 299.9994 an inch and is stored as 300.
    QImage picture = texturedPicture(fixtureWidth, fixtureHeight, QImage::Format_RGB888);
    picture.setDotsPerMeterX(dotsPerMeterX);
    picture.setDotsPerMeterY(dotsPerMeterY);
    return encodedPicture(picture, "JPEG");
}

// Whether a 32-bit picture's alpha is opaque everywhere, as Qt requires of RGB32 and as its
// comparison of two RGB32 pictures does not check.
bool opaque(const QImage &picture)
{
    // Pictures of other depths pass without a look at their pixels; the check is meant for the
    // 32-bit formats a decoder may give when asked for its pixels as decoded.
    if (picture.depth() != 32)
        return true;
    for (int y = 0; y < picture.height(); ++y) {
        const auto *pixel = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(pixel[x]) != 255)
                return false;
        }
    }
    return true;
}

// Stands in for the call that asks the kernel for huge pages. It leaves the memory alone and
// returns -1, as madvise does when it fails.
int refuseAdvice(void *, std::size_t)
{
    return -1;
}

// The 16-bit fixtures' samples as 8 bits, rounded, as an independent decode gives them.
QImage wideSamplesIn8Bits(const QSize &size)
{
    QImage picture(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // Adding 32767, half of 65535, before the division rounds to the nearest value. A
            // sample of 255 gives (65025 + 32767) / 65535 = 1, where keeping only the high byte
            // would give 0. The largest sample, 65535, gives exactly 255.
            int rgb[3];
            for (int c = 0; c < 3; ++c)
                rgb[c] = (wideSample(x, y, c) * 255 + 32767) / 65535;
            picture.setPixel(x, y, qRgb(rgb[0], rgb[1], rgb[2]));
        }
    return picture;
}

QImage filledRgb888(const QSize &size, QRgb color)
{
    // QImage's comparison calls pictures of different formats unequal, so the expected picture is
    // brought to the card's format.
    return filledPicture(size.width(), size.height(), color).convertToFormat(QImage::Format_RGB888);
}

// The card picturepeak makes of `path` in a process of its own, whose fresh memory is filled
// with `perturb`, and what that process printed on stderr.
struct ChildCard
{
    // Null when the child failed, in which case errors is empty as well; callers check the card
    // first.
    QImage card;
    QByteArray errors;
};

// Runs the picturepeak program on the picture, waits for it and reads back the PPM it wrote. A
// separate process is needed because glibc reads the fill value from the environment when a
// program starts.
ChildCard cardInChild(const QString &path, const QString &folder, const QString &perturb)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // glibc fills newly allocated memory with the complement of this byte, and freed memory with
    // the byte itself: 23 means fresh memory full of 232. A value of 0 turns the filling off.
    environment.insert(QStringLiteral("MALLOC_PERTURB_"), perturb);
    // Lets the child run on a machine without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Qt may warn on stderr when this variable is not set, and that would count among the child's
    // errors.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    // A sanitized child lists the leak suppressions it used on stderr.
    if (environment.contains(QStringLiteral("LSAN_OPTIONS")))
        environment.insert(QStringLiteral("LSAN_OPTIONS"),
                           environment.value(QStringLiteral("LSAN_OPTIONS")) +
                               QStringLiteral(":print_suppressions=0"));
    child.setProcessEnvironment(environment);
    const QString out = folder + QStringLiteral("/card-") + perturb + QStringLiteral(".ppm");
    // All data rows share the folder, so a card left by an earlier row must go, or it could pass
    // for the card of a child that wrote none.
    QFile::remove(out);
    child.start(QStringLiteral(PICTURE_PEAK), {path, out});
    // A child that cannot be started, is not done within 60 seconds or exits with another code
    // than 0 yields a null card, and what it printed is dropped.
    if (!child.waitForFinished(60'000) || child.exitCode() != 0)
        return {};
    return {QImage(out, "PPM").convertToFormat(QImage::Format_RGB888),
            child.readAllStandardError()};
}

} // namespace

// Pictures decoded by this program's own decoders, or by Qt's into memory of this program's,
// must have the pixels Qt's reader gives.
class tst_PictureDecoding : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row of each test, so none runs without a folder to write
    // to.
    void init() { QVERIFY(dir.isValid()); }
    void samePixelsAsQt_data();
    void samePixelsAsQt();
    void aDamagedPngEndsAsInQt_data();
    void aDamagedPngEndsAsInQt();
    void refusedHugePagesGiveTheSameCard();
    void aShortBmpEndsInBlackRows_data();
    void aShortBmpEndsInBlackRows();
    void memoryUsedAgainGivesTheSameCard_data();
    void memoryUsedAgainGivesTheSameCard();
    void storedPixelsExactly_data();
    void storedPixelsExactly();
    void aTiffReadWithLibtiffKeepsItsResolution_data();
    void aTiffReadWithLibtiffKeepsItsResolution();
    void picturesOpenAsRowsWhereTheirDecoderGivesThem_data();
    void picturesOpenAsRowsWhereTheirDecoderGivesThem();
    void cardsCarryNoText_data();
    void cardsCarryNoText();
    void aCardMadeSaysNothingOnStderr_data();
    void aCardMadeSaysNothingOnStderr();

private:
    // Shared by all tests and removed with the object. The tests reuse file names, so each row
    // writes its own files before it reads them.
    QTemporaryDir dir;
};

void tst_PictureDecoding::samePixelsAsQt_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("JPEG baseline") << jpegFixture(JpegKind::Baseline);
    QTest::newRow("JPEG progressive") << jpegFixture(JpegKind::Progressive);
    QTest::newRow("JPEG grey") << jpegFixture(JpegKind::Grey);
    QTest::newRow("JPEG CMYK") << jpegFixture(JpegKind::Cmyk);
    QTest::newRow("JPEG 4:4:4") << jpegFixture(JpegKind::Sampling444);
    QTest::newRow("JPEG 4:2:2") << jpegFixture(JpegKind::Sampling422);
    QTest::newRow("JPEG restart markers") << jpegFixture(JpegKind::RestartMarkers);
    // Two thirds of the file are kept, so the end of the scan and the end marker are missing, and
    // both decoders have to fill in what they did not get.
    const QByteArray baseline = jpegFixture(JpegKind::Baseline);
    QTest::newRow("JPEG truncated") << baseline.left(baseline.size() * 2 / 3);
    // The row written with an orientation tag, so here the tag must be reported while the pixels
    // stay unrotated.
    QTest::newRow("JPEG Exif rotated") << jpegFixture(JpegKind::ExifRotated);
    // 300 dots an inch is 300 / 0.0254, about 11811 dots a metre. The next row's 5000 and 4000 are
    // 50 and 40 a centimetre, unequal so that swapped axes are noticed.
    QTest::newRow("JPEG at 300 dots an inch") << jpegAtResolution(11811, 11811);
    QTest::newRow("JPEG at 50 by 40 dots a centimetre") << jpegAtResolution(5000, 4000);
    QTest::newRow("PNG RGBA") << pngFixture(PNG_COLOR_TYPE_RGB_ALPHA, 8, false);
    QTest::newRow("PNG RGB") << pngFixture(PNG_COLOR_TYPE_RGB, 8, false);
    QTest::newRow("PNG 16-bit RGBA") << pngFixture(PNG_COLOR_TYPE_RGB_ALPHA, 16, false);
    QTest::newRow("PNG 16-bit grey") << pngFixture(PNG_COLOR_TYPE_GRAY, 16, false);
    QTest::newRow("PNG palette") << pngFixture(PNG_COLOR_TYPE_PALETTE, 8, false);
    QTest::newRow("PNG grey with key") << greyPngWithKey(QSize(fixtureWidth, fixtureHeight), 90, 7);
    QTest::newRow("PNG interlaced") << pngFixture(PNG_COLOR_TYPE_RGB_ALPHA, 8, true);
    const std::pair<const char *, int> filters[] = {{"none", PNG_FILTER_NONE},
                                                    {"sub", PNG_FILTER_SUB},
                                                    {"up", PNG_FILTER_UP},
                                                    {"average", PNG_FILTER_AVG},
                                                    {"Paeth", PNG_FILTER_PAETH}};
    // Each filter is tried with four and with three bytes a pixel, because all but "none" and "up"
    // predict a byte from the one a whole pixel to its left.
    for (const auto &[name, filter] : filters) {
        const PngWriting writing = largeNoise(filter);
        QTest::addRow("PNG RGBA, every row filtered %s", name)
            << pngFixture(PNG_COLOR_TYPE_RGB_ALPHA, 8, false, writing);
        QTest::addRow("PNG RGB, every row filtered %s", name)
            << pngFixture(PNG_COLOR_TYPE_RGB, 8, false, writing);
    }
    // The last argument is PNG's colour type: 6 is RGBA here, and 2 in the next row is RGB.
    QTest::newRow("PNG RGBA, rows filtered every way")
        << pngOfRandomRows(largeWidth, largeHeight, 6);
    QTest::newRow("PNG RGB, rows filtered every way")
        << pngOfRandomRows(largeWidth, largeHeight, 2);
    // With at most 100 bytes of compressed data in a chunk, even single picture rows are spread
    // over several chunks.
    QTest::newRow("PNG of 100-byte chunks")
        << pngFixture(PNG_COLOR_TYPE_RGB_ALPHA, 8, false, largeNoise(PNG_ALL_FILTERS, 100));
    // 9 window bits are 2^9 = 512 bytes, far less than one RGBA row of 4001.
    QTest::newRow("PNG of a 512-byte zlib window")
        << pngFixture(PNG_COLOR_TYPE_RGB_ALPHA, 8, false, largeNoise(PNG_ALL_FILTERS, 8192, 9));
    const QByteArray rgba = pngFixture(PNG_COLOR_TYPE_RGB_ALPHA, 8, false);
    QTest::newRow("PNG at 5000 x 4000 dots a metre") << pngWithResolution(rgba, 5000, 4000, 1);
    QTest::newRow("PNG at a resolution of no unit") << pngWithResolution(rgba, 5000, 4000, 0);
    QTest::newRow("PNG at a resolution of 0") << pngWithResolution(rgba, 0, 0, 1);
    // PNG stores resolutions as unsigned 32-bit numbers while QImage holds an int. Both values lie
    // above the largest int, 2147483647, so the conversion has to come out as Qt's does.
    QTest::newRow("PNG at the largest resolution")
        << pngWithResolution(rgba, 0xFFFFFFFF, 0x80000000, 1);
}

void tst_PictureDecoding::samePixelsAsQt()
{
    QFETCH(QByteArray, file);
    const QString path = writeTestFile(dir.filePath(QStringLiteral("picture")), file);
    bool qtTagged = false;
    const QImage expected = qtDecoded(path, &qtTagged);
    // Without this check a fixture that Qt cannot read would show up further down as a misleading
    // difference.
    QVERIFY2(!expected.isNull(), "Qt's reader cannot read the fixture");

    // As the window decodes it, for a preview first, and as the command line does.
    for (const BackgroundPixels pixels : {BackgroundPixels::AsDecoded, BackgroundPixels::Rgb888}) {
        // Opened anew for each pass, so that every decode starts at the beginning of the file.
        InputResult<std::unique_ptr<QFile>> picture = openInputFile(path);
        QVERIFY(picture);
        // Starts as the opposite of the right answer, so a decoder that never sets it fails the
        // comparison below.
        bool tagged = !qtTagged;
        InputResult<QImage> decoded = decodeBackground(**picture, &tagged, pixels);
        QVERIFY2(decoded, "the picture was refused");
        // Has to come before inRgb888, since RGB888 has no alpha and the conversion would hide a
        // wrong one.
        QVERIFY2(opaque(*decoded), "the picture is not opaque");
        QCOMPARE(tagged, qtTagged);
        // The decoded picture is moved from here and must not be used afterwards.
        InputResult<QImage> card = inRgb888(std::move(*decoded));
        QVERIFY(card);
        QCOMPARE(card->size(), expected.size());
        QVERIFY2(*card == expected, "the pixels differ from Qt's");
        // The card's JPEG header says the resolution.
        QCOMPARE(card->dotsPerMeterX(), expected.dotsPerMeterX());
        QCOMPARE(card->dotsPerMeterY(), expected.dotsPerMeterY());
    }
}

// Image data that libpng reads otherwise than a sound one, or refuses, makes the card Qt's reader
// makes, or none where Qt's reader makes none.
void tst_PictureDecoding::aDamagedPngEndsAsInQt_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray png = pngFixture(PNG_COLOR_TYPE_RGB_ALPHA, 8, false, largeNoise());
    // A zlib stream ends in a 4-byte checksum of the inflated data. Inverting its last byte leaves
    // all the rows intact.
    QTest::newRow("damaged zlib checksum")
        << withImageData(png, [](QByteArray stream) { return flippedFromEnd(stream, 1); });
    QTest::newRow("unknown filter") << withImageData(png, [](QByteArray stream) {
        QByteArray rows = inflated(stream);
        // The filter byte of the eighth row, at offset 4001 * 7 = 28007. PNG defines filters 0 to
        // 4 only.
        rows[largeRgbaRowBytes * 7] = 5;
        return zlibStream(rows);
    });
    // The stream holds 601 rows for a header that says 600; the added one has filter 0 and only
    // zero samples.
    QTest::newRow("a row too many") << withImageData(png, [](QByteArray stream) {
        return zlibStream(inflated(stream) + QByteArray(largeRgbaRowBytes, '\0'));
    });
    // Only 599 of the 600 rows are there, in a stream that is itself complete and has a valid
    // checksum.
    QTest::newRow("a row too few") << withImageData(png, [](QByteArray stream) {
        return zlibStream(inflated(stream).chopped(largeRgbaRowBytes));
    });
    QTest::newRow("bytes after the zlib stream")
        << withImageData(png, [](QByteArray stream) { return stream + "more"; });
    QTest::newRow("preset dictionary") << withImageData(png, [](QByteArray stream) {
        // FDICT set, with the header's check bits mended.
        return QByteArray::fromHex("78bb") + "\0\0\0\0" + stream.mid(2);
    });
    // A zlib header read as a big-endian number must be a multiple of 31, and 0x1819 is 6169 = 31
    // * 199. The header is thus well formed, and only the matches that reach back more than 512
    // bytes contradict it.
    QTest::newRow("a zlib window smaller than the stream reaches")
        << withImageData(png, [](QByteArray stream) {
               // 512 bytes, with the header's check bits mended.
               return QByteArray::fromHex("1819") + stream.mid(2);
           });
    // The closing IEND chunk takes 12 bytes, so the 13th from the end is the last CRC byte of the
    // image data before it.
    QTest::newRow("damaged image data CRC") << flippedFromEnd(png, 13);
    QTest::newRow("damaged end CRC") << flippedFromEnd(png, 1);
    // Drops exactly the 12 bytes of IEND.
    QTest::newRow("no end") << png.chopped(12);
    const QList<QByteArray> chunks =
        pngChunks(pngFixture(PNG_COLOR_TYPE_RGB, 8, false, largeNoise(PNG_ALL_FILTERS, 100)));
    QByteArray resolutionAmidData = "\x89PNG\r\n\x1a\n";
    // libpng writes the header as chunk 0 here and image data from chunk 1 on, so the resolution
    // lands after the second piece of data, where PNG wants the pieces to follow one another
    // directly. 0x1388 is 5000, and the final 01 makes the unit a metre.
    for (int chunk = 0; chunk < chunks.size(); ++chunk) {
        resolutionAmidData += chunks[chunk];
        if (chunk == 2)
            resolutionAmidData += pngChunk("pHYs", QByteArray::fromHex("000013880000138801"));
    }
    QTest::newRow("a resolution amid the image data") << resolutionAmidData;
}

void tst_PictureDecoding::aDamagedPngEndsAsInQt()
{
    QFETCH(QByteArray, file);
    const QString path = writeTestFile(dir.filePath(QStringLiteral("picture")), file);
    bool qtTagged = false;
    // A null picture is a valid outcome here, unlike in samePixelsAsQt: it means that the
    // program's decoder has to refuse the file too.
    const QImage expected = qtDecoded(path, &qtTagged);
    for (const BackgroundPixels pixels : {BackgroundPixels::AsDecoded, BackgroundPixels::Rgb888}) {
        InputResult<std::unique_ptr<QFile>> picture = openInputFile(path);
        QVERIFY(picture);
        InputResult<QImage> decoded = decodeBackground(**picture, nullptr, pixels);
        // Refusing and accepting must both agree with Qt. Only when both accept are there pixels
        // to compare.
        QCOMPARE(bool(decoded), !expected.isNull());
        if (!decoded)
            continue;
        QVERIFY2(opaque(*decoded), "the picture is not opaque");
        QVERIFY2(*inRgb888(std::move(*decoded)) == expected, "the pixels differ from Qt's");
    }
}

// Where the kernel refuses huge pages, ordinary ones make the very same card.
void tst_PictureDecoding::refusedHugePagesGiveTheSameCard()
{
    const QString content = writeTestFile(dir.filePath(QStringLiteral("content.txt")),
                                          "Dear all\nA happy new year\nFrom us");
    const QString font = QFINDTESTDATA("fonts/dejavu-sans-subset.ttf");
    // Over 4 MiB as a card: smaller ones live in ordinary memory.
    const QImage large = texturedPicture(1600, 1000, QImage::Format_RGB888);
    // The card is made once from each format, so both a JPEG and a PNG background are composed in
    // memory for which huge pages were refused.
    for (const char *format : {"JPEG", "PNG"}) {
        const QString background = writeTestPicture(
            dir.filePath(QStringLiteral("large.") + QString::fromLatin1(format).toLower()), large,
            format);
        const CardResult<QImage> usual = composeCard(content, background, font, "red", 35);
        // Returns the function in use so far, which is put back below.
        const MemoryAdvice before = setMemoryAdvice(&refuseAdvice);
        const CardResult<QImage> refused = composeCard(content, background, font, "red", 35);
        // Put back before the first check, because a failing QVERIFY leaves the function at once
        // and the refusal would then stay in force for later tests.
        setMemoryAdvice(before);
        QVERIFY(usual && refused);
        QVERIFY2(*usual == *refused, format);
        // Refusal changes the kind of pages only: the card must still come from the same
        // allocator, or the comparison above would have tested something else.
        QVERIFY2(ownsHugePages(*refused), "the card is not in the allocator's memory");
    }
}

void tst_PictureDecoding::aShortBmpEndsInBlackRows_data()
{
    QTest::addColumn<bool>("topDown"); // stored top row first, as a negative height says

    QTest::newRow("bottom up") << false;
    QTest::newRow("top down") << true;
}

// Cut short, a BMP lacks the rows stored last, and they are black on the card whatever memory the
// decoder was given.
void tst_PictureDecoding::aShortBmpEndsInBlackRows()
{
    QFETCH(bool, topDown);
    const QSize size(64, 40);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(filledPicture(size.width(), size.height(), qRgb(255, 255, 255)).save(&buffer, "BMP"));
    if (topDown) {
        // The height sits at offset 22: 14 bytes of file header, then 4 of header size and 4 of
        // width. The stored rows need no reordering, as the whole picture is one colour.
        const qint32 height = qToLittleEndian<qint32>(-size.height());
        bmp.replace(22, 4, reinterpret_cast<const char *>(&height), 4);
    }
    // BMP rows are padded to multiples of 4 bytes; 64 * 3 = 192 is one already, so no padding has
    // to be counted. Another width could break this sum and cut the file in the middle of a row.
    const int rowBytes = size.width() * 3;
    const int rowsKept = 10;
    // Cuts (40 - 10) * 192 = 5760 bytes off the end and leaves the first ten stored rows whole.
    const QString path =
        writeTestFile(dir.filePath(QStringLiteral("short.bmp")),
                      bmp.left(bmp.size() - (size.height() - rowsKept) * rowBytes));

    for (const BackgroundPixels pixels : {BackgroundPixels::AsDecoded, BackgroundPixels::Rgb888}) {
        // Memory of the picture's size, written and let go, for the decoder to be handed again.
        std::vector<unsigned char> stale(std::size_t(size.width()) * size.height() * 4, 0xAB);
        stale = {};
        InputResult<std::unique_ptr<QFile>> picture = openInputFile(path);
        QVERIFY(picture);
        InputResult<QImage> decoded = decodeBackground(**picture, nullptr, pixels);
        QVERIFY(decoded);
        InputResult<QImage> card = inRgb888(std::move(*decoded));
        QVERIFY(card);
        QCOMPARE(card->size(), size);
        for (int y = 0; y < size.height(); ++y) {
            // The rows kept are the ones stored first: 0 to 9 on the card when the file is top
            // down, 30 to 39 when it is bottom up.
            const bool kept = topDown ? y < rowsKept : y >= size.height() - rowsKept;
            const QRgb expected = kept ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            for (int x = 0; x < size.width(); ++x)
                QCOMPARE(card->pixel(x, y), expected);
        }
    }
}

void tst_PictureDecoding::memoryUsedAgainGivesTheSameCard_data()
{
    QTest::addColumn<QByteArray>("before"); // the picture whose memory the card is made in
    QTest::addColumn<QByteArray>("after");
    // 1501 pixels: RGB888 rows end in a byte of padding. Over 4 MiB as a card, so that it lives
    // in the allocator's memory.
    const QImage textured = texturedPicture(1501, 1000, QImage::Format_RGB888);
    // Near white throughout, so anything left over from the textured picture stands out on it, and
    // the other way round.
    const QImage flat = filledPicture(1501, 1000, qRgb(250, 250, 250));
    const auto jpeg = [](const QImage &picture) { return encodedPicture(picture, "JPEG"); };
    QTest::newRow("flat after textured") << jpeg(textured) << jpeg(flat);
    QTest::newRow("textured after flat") << jpeg(flat) << jpeg(textured);
    const QByteArray whole = jpeg(textured);
    // Half the file is missing, so much of the picture has no data of its own. The light picture
    // before it would show wherever the decoder left memory unwritten.
    QTest::newRow("truncated after flat") << jpeg(flat) << whole.left(whole.size() / 2);
}

// The memory of a card let go is used again for the next picture that fits; nothing the last
// picture left there shows through.
void tst_PictureDecoding::memoryUsedAgainGivesTheSameCard()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    const QString content = writeTestFile(dir.filePath(QStringLiteral("content.txt")),
                                          "Dear all\nA happy new year\nFrom us");
    const QString font = QFINDTESTDATA("fonts/dejavu-sans-subset.ttf");
    const QString first = writeTestFile(dir.filePath(QStringLiteral("before.jpg")), before);
    const QString second = writeTestFile(dir.filePath(QStringLiteral("after.jpg")), after);

    const CardResult<QImage> alone = composeCard(content, second, font, "red", 35);
    QVERIFY(alone);
    // A deep copy, so the expected pixels lie outside the memory whose reuse is being tested.
    const QImage expected = alone->copy();
    const void *freed = nullptr;
    {
        // The inner block ends this card's life and gives its memory back before the next card is
        // made. The first card is still alive, so its memory is not the block to be handed out
        // again.
        const CardResult<QImage> earlier = composeCard(content, first, font, "red", 35);
        QVERIFY(earlier && ownsHugePages(*earlier));
        // Kept only to compare addresses; it is never read through after the card is gone.
        freed = earlier->constBits();
    }
    const CardResult<QImage> again = composeCard(content, second, font, "red", 35);
    QVERIFY(again);
    // Shows that the memory really was used again. Without it, equal pixels could simply come from
    // a fresh block.
    QCOMPARE(static_cast<const void *>(again->constBits()), freed);
    QVERIFY(*again == expected);
}

void tst_PictureDecoding::storedPixelsExactly_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QImage>("expected");

    const QSize wide(40, 30);
    QTest::newRow("16-bit RGB PNG with a transparent colour")
        << png16WithKey(wide) << wideSamplesIn8Bits(wide);
    QTest::newRow("planar 16-bit RGB TIFF") << planarTiff16(wide) << wideSamplesIn8Bits(wide);
    const QSize icon(16, 16);
    // The expected colour is the stored one at any alpha: not blended with a background, and not
    // turned black at alpha 0. The next two rows check the same for another colour at alpha 0 and
    // 128.
    QTest::newRow("ICO of white at alpha 0") << iconOfBitmap(icon, qRgb(255, 255, 255), 0, false)
                                             << filledRgb888(icon, qRgb(255, 255, 255));
    QTest::newRow("CUR of a colour at alpha 0") << iconOfBitmap(icon, qRgb(200, 100, 50), 0, true)
                                                << filledRgb888(icon, qRgb(200, 100, 50));
    QTest::newRow("ICO of a colour at half alpha")
        << iconOfBitmap(icon, qRgb(200, 100, 50), 128, false)
        << filledRgb888(icon, qRgb(200, 100, 50));
    const QSize bmp(9, 4);
    // Full samples must reach 255: 31 of 31 and 63 of 63 are scaled to the whole range, whereas a
    // mere shift of 31 by three bits would stop at 248.
    QTest::newRow("5-6-5 BMP of white")
        << bmp16(bmp, 0xFFFF, true) << filledRgb888(bmp, qRgb(255, 255, 255));
    // 16 of 31, 32 of 63, 16 of 31.
    QTest::newRow("5-6-5 BMP of grey")
        << bmp16(bmp, 0x8410, true) << filledRgb888(bmp, qRgb(132, 130, 132));
    // Here green has 5 bits as well, and the top bit belongs to no colour, so white is 0x7FFF.
    QTest::newRow("5-5-5 BMP of white")
        << bmp16(bmp, 0x7FFF, false) << filledRgb888(bmp, qRgb(255, 255, 255));
}

// What the file stores, and nothing a reader left in memory: the same pixels whatever memory the
// decoding process was handed.
void tst_PictureDecoding::storedPixelsExactly()
{
    QFETCH(QByteArray, file);
    QFETCH(QImage, expected);
    // An empty string means that nothing is missing and the test goes on.
    if (const QString missing = missingTiffPlugin(file); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    const QString path = writeTestFile(dir.filePath(QStringLiteral("picture")), file);
    for (const BackgroundPixels pixels : {BackgroundPixels::AsDecoded, BackgroundPixels::Rgb888}) {
        InputResult<std::unique_ptr<QFile>> picture = openInputFile(path);
        QVERIFY(picture);
        InputResult<QImage> decoded = decodeBackground(**picture, nullptr, pixels);
        QVERIFY2(decoded, "the picture was refused");
        InputResult<QImage> card = inRgb888(std::move(*decoded));
        QVERIFY(card);
        QCOMPARE(*card, expected);
    }
    // Two fill values give fresh memory two different contents, 232 and 44, so unwritten bytes
    // that match the expected pixels by luck in one child cannot match them in the other.
    for (const QString &perturb : {QStringLiteral("23"), QStringLiteral("211")}) {
        const ChildCard child = cardInChild(path, dir.path(), perturb);
        QVERIFY2(!child.card.isNull(), "the child made no card");
        QCOMPARE(child.card, expected);
    }
}

void tst_PictureDecoding::aTiffReadWithLibtiffKeepsItsResolution_data()
{
    QTest::addColumn<QByteArray>("file");
    const QSize size(20, 10);
    QTest::newRow("300 dots an inch") << planarTiff16(size, 300, 300, RESUNIT_INCH);
    QTest::newRow("50 by 40 dots a centimetre") << planarTiff16(size, 50, 40, RESUNIT_CENTIMETER);
    // The numbers are present but say nothing about size, so this row and the next settle what a
    // card gets when no real resolution is known.
    QTest::newRow("a resolution of no unit") << planarTiff16(size, 50, 40, RESUNIT_NONE);
    QTest::newRow("no resolution") << planarTiff16(size);
}

// The card's resolution is the one Qt's reader reads from the same file.
void tst_PictureDecoding::aTiffReadWithLibtiffKeepsItsResolution()
{
    QFETCH(QByteArray, file);
    // Qt's reader supplies the expected values, so without its plugin there is nothing to compare
    // with.
    if (!QImageReader::supportedImageFormats().contains("tiff"))
        QSKIP("Qt's TIFF plugin is not installed");
    const QString path = writeTestFile(dir.filePath(QStringLiteral("picture.tif")), file);
    const QImage qt = QImage(path);
    QVERIFY(!qt.isNull());
    InputResult<std::unique_ptr<QFile>> picture = openInputFile(path);
    QVERIFY(picture);
    InputResult<QImage> decoded = decodeBackground(**picture);
    QVERIFY(decoded);
    QCOMPARE(decoded->dotsPerMeterX(), qt.dotsPerMeterX());
    QCOMPARE(decoded->dotsPerMeterY(), qt.dotsPerMeterY());
}

void tst_PictureDecoding::picturesOpenAsRowsWhereTheirDecoderGivesThem_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("rows");
    const QImage picture = texturedPicture(fixtureWidth, fixtureHeight, QImage::Format_RGB888);
    // A progressive file, chosen because its data comes in several scans over the picture and it
    // must be offered as rows all the same.
    QTest::newRow("JPEG") << jpegFixture(JpegKind::Progressive) << true;
    QTest::newRow("8-bit RGB PNG") << pngFixture(PNG_COLOR_TYPE_RGB, 8, false) << true;
    QTest::newRow("8-bit RGBA PNG") << pngFixture(PNG_COLOR_TYPE_RGB_ALPHA, 8, false) << true;
    QTest::newRow("palette PNG") << pngFixture(PNG_COLOR_TYPE_PALETTE, 8, false) << false;
    QTest::newRow("interlaced PNG") << pngFixture(PNG_COLOR_TYPE_RGB_ALPHA, 8, true) << false;
    QTest::newRow("BMP") << encodedPicture(picture, "BMP") << false;
    // Written by Qt's TIFF plugin where there is one; an empty file asks for it.
    QTest::newRow("TIFF") << (QImageWriter::supportedImageFormats().contains("tiff")
                                  ? encodedPicture(picture, "TIFF")
                                  : QByteArray())
                          << false;
    QTest::newRow("ICO") << iconOfBitmap(QSize(16, 16), qRgb(9, 8, 7), 255, false) << false;
}

// One place opens every picture: as rows straight from the file where its decoder gives them,
// else for a whole decode, which makes the same picture either way.
void tst_PictureDecoding::picturesOpenAsRowsWhereTheirDecoderGivesThem()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, rows);
    if (file.isEmpty())
        QSKIP("Qt's TIFF plugin, which writes the picture, is not installed");
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    InputResult<OpenedPicture> opened = openPictureRows(buffer, QImage::Format_RGB888);
    QVERIFY(opened);
    // Null is the sign that the decoder gives no rows. A picture that silently fell back to a
    // whole decode would fail here, although its pixels would be right.
    QCOMPARE(opened->rows() != nullptr, rows);
    InputResult<QImage> whole = opened->whole();
    QVERIFY(whole);
    // A second buffer over the same bytes, since the first has been read from and no longer stands
    // at the start.
    QBuffer again(&file);
    again.open(QIODevice::ReadOnly);
    InputResult<QImage> decoded = decodeBackground(again, nullptr, BackgroundPixels::Rgb888);
    QVERIFY(decoded);
    // Both sides are brought to RGB888, so a difference in format alone cannot fail the
    // comparison.
    QCOMPARE(*inRgb888(std::move(*whole)), *inRgb888(std::move(*decoded)));
}

void tst_PictureDecoding::cardsCarryNoText_data()
{
    QTest::addColumn<QByteArray>("file");
    const QImage picture = texturedPicture(300, 200, QImage::Format_RGB888);
    const QByteArray png = encodedPicture(picture, "PNG");
    const QByteArray rgba = encodedPicture(picture.convertToFormat(QImage::Format_ARGB32), "PNG");
    // The length of 10 is spelled out so that the zero byte between keyword and text does not end
    // the string.
    QTest::newRow("PNG with tEXt")
        << pngWithChunk(png, pngChunk("tEXt", QByteArray("Title\0Card", 10)));
    // The two zero bytes after the keyword are its terminator and the compression method; the
    // compressed text follows them.
    QTest::newRow("PNG with zTXt")
        << pngWithChunk(rgba, pngChunk("zTXt", QByteArray("Comment\0\0", 9) + zlibStream("words")));
    QTest::newRow("PNG with iTXt")
        << pngWithChunk(png, pngChunk("iTXt", QByteArray("Author\0\0\0\0\0someone", 19)));
    // This file has no text chunks at all; the row is for notes that a decoder itself attaches to
    // the picture.
    QTest::newRow("ICO") << iconOfBitmap(QSize(16, 16), qRgb(1, 2, 3), 255, false);
}

// The background's text chunks and the decoders' notes stay out of the card, whichever way it
// is written.
void tst_PictureDecoding::cardsCarryNoText()
{
    QFETCH(QByteArray, file);
    const QString background = writeTestFile(dir.filePath(QStringLiteral("picture")), file);
    const QString content = writeTestFile(dir.filePath(QStringLiteral("content.txt")), "Dear all");
    const QString font = QFINDTESTDATA("fonts/dejavu-sans-subset.ttf");
    const CardResult<QImage> card = composeCard(content, background, font, "red", 35);
    QVERIFY(card);
    QCOMPARE(card->textKeys(), QStringList());
    // Checks the decoder's own result as well, since a card could be without text merely because
    // composing dropped it.
    for (const BackgroundPixels pixels : {BackgroundPixels::AsDecoded, BackgroundPixels::Rgb888}) {
        InputResult<std::unique_ptr<QFile>> picture = openInputFile(background);
        QVERIFY(picture);
        const InputResult<QImage> decoded = decodeBackground(**picture, nullptr, pixels);
        QVERIFY(decoded);
        QCOMPARE(decoded->textKeys(), QStringList());
    }
}

void tst_PictureDecoding::aCardMadeSaysNothingOnStderr_data()
{
    QTest::addColumn<QByteArray>("file");
    // libtiff by default prints a warning on stderr for a tag it does not know.
    QTest::newRow("TIFF with an unknown tag") << greyTiffWithUnknownTag();
    // libpng warns of the row too many, and reads the rows it needs.
    const QByteArray grey = greyPngWithKey(QSize(20, 10), 90, 7);
    // One row of the picture: filter byte 0 and 20 grey samples. Eleven of these 21-byte rows go
    // into a picture that is 10 rows high.
    const QByteArray rows = QByteArray(1, '\0') + QByteArray(20, char(90));
    QTest::newRow("PNG with a row too many")
        << withImageData(grey, [&rows](QByteArray) { return zlibStream(rows.repeated(11)); });
}

void tst_PictureDecoding::aCardMadeSaysNothingOnStderr()
{
    QFETCH(QByteArray, file);
    if (const QString missing = missingTiffPlugin(file); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    const QString path = writeTestFile(dir.filePath(QStringLiteral("picture")), file);
    // 0 leaves the child's memory unfilled, as what it prints is the point here and not its
    // pixels.
    const ChildCard child = cardInChild(path, dir.path(), QStringLiteral("0"));
    // Comes first because a failed child returns empty errors, which would pass the check below.
    QVERIFY2(!child.card.isNull(), "the child made no card");
    QCOMPARE(child.errors, QByteArray());
}

// Runs the tests under QCoreApplication, which needs no display; QImage and its readers work
// without a GUI application.
QTEST_GUILESS_MAIN(tst_PictureDecoding)
#include "tst_picturedecoding.moc"
