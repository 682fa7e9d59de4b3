// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// Pictures made in memory for the tests, most of them declaring much more than their bytes hold.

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
