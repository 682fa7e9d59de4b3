// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Fixture helpers shared by the tests: files written into a test's own temporary folder.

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
