// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

// Fixture helpers shared by the tests: files written into a test's own temporary folder, and the
// pictures and fonts they hold, made or encoded in memory.

// A new temporary folder that a test makes the current one, where the window finds none of its
// default files; the folder that was current before is so again once it goes.
class CurrentTestFolder : public QTemporaryDir
{
public:
    CurrentTestFolder();
    ~CurrentTestFolder();
    CurrentTestFolder(const CurrentTestFolder &) = delete;
    CurrentTestFolder &operator=(const CurrentTestFolder &) = delete;

    // Makes it the current folder; false when that is impossible.
    bool enter();

private:
    QString previous;
};

// Puts the file or folder `from` at `to`: a symbolic link where the system lets the tests make
// one, else a copy; false when neither can be made.
bool linkOrCopy(const QString &from, const QString &to);

// Why the TIFF `bytes` may not read here: the program leaves the TIFFs its own reader does not
// take to Qt's TIFF plugin, which not every Qt has. Empty when they are no TIFF or it is there.
QString missingTiffPlugin(const QByteArray &bytes);

// Absolute path of a file among the program's sample data.
QString sampleFile(const QString &relativePath);

// Writes `bytes` to `path`, failing the calling test if that is impossible.
QString writeTestFile(const QString &path, const QByteArray &bytes);

// The whole of the file at `path`; empty when it cannot be read.
QByteArray fileBytes(const QString &path);

// Puts at `path` what a card's name may find there before it is written: "link outside" (a link
// to a file "victim" in the folder above), "dangling link", "link to device" or "fifo". False
// for any other kind, or when it could not be made.
bool placeOccupant(const QString &path, const QString &occupant);

// What the system needs to place `occupant`.
enum class FaultInjector;
FaultInjector injectorOfOccupant(const QString &occupant);

// A picture filled with one colour.
QImage filledPicture(int width, int height, QRgb color);

// A picture in `format` whose every pixel differs from its neighbours, alpha included, so that any
// change in scaling or conversion shows.
QImage texturedPicture(int width, int height, QImage::Format format);

// A picture in `format` of which half the samples are random and half one of four far-apart
// values: it compresses poorly, and each PNG filter meets ties among its predictors and sums
// that wrap.
QImage noisyPicture(int width, int height, QImage::Format format);

// Saves `picture` to `path` in `format`, failing the calling test if that is impossible.
QString writeTestPicture(const QString &path, const QImage &picture, const char *format);

// `picture` encoded in `format` by Qt's writer, at `quality` where one is given.
QByteArray encodedPicture(const QImage &picture, const char *format, int quality = -1);

// `picture` as a progressive JPEG by Qt's writer, at `quality`.
QByteArray progressiveJpeg(const QImage &picture, int quality);

// The CRC-32 that PNG chunks, gzip and zip files carry.
quint32 crc32(const QByteArray &bytes);

// A PNG chunk: its length, `type`, `data` and the CRC of type and data.
QByteArray pngChunk(const char *type, const QByteArray &data);

// A valid PNG whose header declares the given size but that holds no pixel data to speak of.
QByteArray pngDeclaring(quint32 width, quint32 height);

// A TrueType or OpenType font with its em set to `unitsPerEm` font units: every glyph grows or
// shrinks by as much, and the file keeps its size.
QByteArray withUnitsPerEm(QByteArray font, quint16 unitsPerEm);

// The font with every glyph eight times larger than its em, and a bounding box and descender
// that say nothing reaches below the baseline: its descenders ink several ems below its bounds.
QByteArray withGlyphsBelowItsBounds(QByteArray font);

// `bytes` as a zlib stream, as a PNG's image data holds it.
QByteArray zlibStream(const QByteArray &bytes);

// The chunks of `png`, from its header on, each whole: length, type, data and CRC.
QList<QByteArray> pngChunks(const QByteArray &png);

// Pictures made in memory, most of them declaring much more than their bytes hold.

// A complete PNG whose every sample is zero, at the given bit depth and PNG colour type: a
// zlib stream of zeros a thousand times smaller than the rows it inflates to.
QByteArray pngOfZeros(quint32 width, quint32 height, quint8 bitDepth, quint8 colorType);

// An 8-bit PNG of that PNG colour type whose rows take the five filters in turn, their bytes drawn
// at random: image data of about its rows' size, whose pixels are only right where each row is
// unfiltered against the one above it.
QByteArray pngOfRandomRows(quint32 width, quint32 height, quint8 colorType);

// An 8-bit grey PNG of `size` filled with `level`, the grey `key` marked transparent.
QByteArray greyPngWithKey(const QSize &size, quint8 level, quint8 key);

// A small progressive JPEG whose frame header is made to declare `width` x `height`.
QByteArray progressiveJpegDeclaring(quint16 width, quint16 height);

// A true-colour TGA that stops after its header: a one-byte image ID, no pixels, and the footer
// Qt's reader asks for. With `colourMapEntries`, the header also declares a colour map it lacks.
QByteArray tgaDeclaring(quint16 width, quint16 height, quint16 colourMapEntries);

// An icon file whose one entry, 256 x 256 by its directory, is `png`.
QByteArray icoWrapping(const QByteArray &png);

// An ICNS file whose one icon, 1024 x 1024 by its type, is `png`.
QByteArray icnsWrapping(const QByteArray &png);

// An MNG of one frame of `frame` pixels, showing `png`.
QByteArray mngWrapping(const QSize &frame, const QByteArray &png);

// An SVG of 24 x 16 pixels that shows `png` from a data: URI.
QByteArray svgWrapping(const QByteArray &png);

// `png` with its resolution chunk, if any, replaced by one of `x` by `y` in `unit` (1 for the
// metre, 0 for none).
QByteArray pngWithResolution(const QByteArray &png, quint32 x, quint32 y, quint8 unit);

// `png` with `chunk` right after its header chunk.
QByteArray pngWithChunk(const QByteArray &png, const QByteArray &chunk);

// `jpeg` with a second frame header four fifths of the way into its bytes: the library gives up
// only once it has decoded the rows above it.
QByteArray brokenLowDown(QByteArray jpeg);

// `picture` as a JPEG whose Exif orientation tag says to turn it a quarter clockwise.
QByteArray turnedJpeg(const QImage &picture);

// The 16-bit sample `channel` of pixel (x, y) in the 16-bit fixtures: every one differs from its
// neighbours in both bytes.
quint16 wideSample(int x, int y, int channel);

// A 16-bit RGB PNG of wideSample(), with a tRNS chunk marking the colour of pixel (1, 0)
// transparent.
QByteArray png16WithKey(const QSize &size);

// A PNG of 57 bytes: a 16 x 16 header, then a `type` chunk declaring 1 GiB and holding 16 bytes.
QByteArray pngWithHugeChunk(const char *type);

// An 8-bit RGB PNG of zeros whose zlib stream goes on for `tailBytes` zeros after its rows.
QByteArray pngWithZlibTail(quint32 width, quint32 height, qint64 tailBytes);

// A progressive grey JPEG of `width` x `height` (multiples of 8) made of `scans` scans that
// code every block's AC coefficients as zero in a few bytes.
QByteArray progressiveJpegOfEmptyScans(quint16 width, quint16 height, int scans);

// A TIFF of a few hundred bytes: one row of 65535 RGB pixels, each of 65535 samples.
QByteArray tiffOfManySamples();

// A grey TIFF of 2 x 1 pixels, 50 and 200, whose directory holds a tag no reader knows.
QByteArray greyTiffWithUnknownTag();

// An icon (ICO, or CUR with `cursor`) whose one entry is a 32-bit bitmap of `size` with every
// pixel `rgb` at `alpha`.
QByteArray iconOfBitmap(const QSize &size, QRgb rgb, quint8 alpha, bool cursor);

// A 16-bit BMP of `size`, every pixel the stored `pixel`, its channels by the masks: 5-6-5 when
// `masks` is true (BI_BITFIELDS), 5-5-5 otherwise (BI_RGB).
QByteArray bmp16(const QSize &size, quint16 pixel, bool masks);

// An uncompressed 24-bit TGA of `picture`, top row first, with an image ID of `idLength` bytes.
QByteArray tgaOf(const QImage &picture, quint8 idLength);

// A TIFF of `size` written by libtiff, every pixel the same RGB samples with alpha, at 8 or 16
// bits a sample (16-bit samples are the 8-bit ones times 257); `associated` says the colour is
// already multiplied by the alpha, else the alpha is unassociated.
QByteArray rgbaTiff(const QSize &size, quint8 red, quint8 green, quint8 blue, quint8 alpha,
                    bool associated, int bitsPerSample = 8);

// A 16-bit RGB TIFF of `size` stored a plane a sample, its samples wideSample(), at `x` by `y`
// dots a `unit` (a TIFF resolution unit: 1 none, 2 the inch, 3 the centimetre; 0 for no
// resolution tags).
QByteArray planarTiff16(const QSize &size, float x = 0, float y = 0, int unit = 0);
