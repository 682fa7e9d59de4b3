// SPDX-License-Identifier: MIT
#pragma once

#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

// What a card's JPEG header says of it: its size and its resolution.
struct JpegShape
{
    QSize size;
    int dotsPerMeterX;
    int dotsPerMeterY;
};

JpegShape shapeOf(const QImage &card);

// Whether writeJpeg encodes `card` to the very bytes Qt's JPEG writer gives: an RGB888 picture
// that carries no text and no colour space, which Qt would write as markers of their own.
bool jpegWritesAsQt(const QImage &card);

// Encodes an RGB888 card as baseline JPEG at `quality` into `out`, with the settings Qt's JPEG
// writer uses (the library's defaults, 2 x 2 chroma subsampling, the card's resolution in the
// JFIF header), handing the card's rows to the library as they are. False with `error` set when
// encoding or writing failed; `out` may then hold part of a file.
bool writeJpeg(const QImage &card, int quality, QIODevice &out, QString &error);

// Encodes a card of `card`'s shape as writeJpeg does, its RGB888 rows asked of `rowAt` from the
// top down. False, with `error` untouched, as soon as `rowAt` gives no row.
bool writeJpegRows(const JpegShape &card, int quality, QIODevice &out, QString &error,
                   const std::function<const uchar *(int row)> &rowAt);
