// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/picture/hugepageimage.h"
#include "rendering/picture/pngchunks.h"

#include <QIODevice>
#include <QImage>
#include <QSize>

#include <memory>

// The image data of an 8-bit RGB or RGBA PNG, not interlaced, inflated at once with libdeflate
// (twice as fast as zlib's inflate, which libpng feeds a chunk at a time), its rows unfiltered as
// they are read.
class InflatedPng
{
public:
    // Null, leaving the picture to libpng, for image data libpng might read otherwise (a damaged
    // chunk or stream, rows too few or too many, data after them, an unknown filter), for more
    // memory than the decode budget allows (the image data and its rows beside the picture), and
    // for image data too small to be worth it. `start` is where the PNG's signature is; `picture`
    // is left where it was. Rows are given in `format`: RGB888 or opaque RGB32.
    static std::unique_ptr<InflatedPng> inflate(QIODevice &picture, qint64 start,
                                                const PngChunks &chunks, QSize size, int channels,
                                                QImage::Format format);

    InflatedPng(HugePageBytes rows, QSize size, int channels, QImage::Format format);

    // The next `count` rows to `first` and each `stride` bytes after it; false when fewer are
    // left.
    bool read(uchar *first, qint64 stride, int count);

private:
    // One row's samples, without its filter byte, to the card's pixels.
    void storePixels(const uchar *samples, uchar *pixels) const;

    HugePageBytes rows;
    QSize size;
    int channels;
    QImage::Format format;
    int rowsRead = 0;
};

// Image data of fewer bytes than this, 1 MiB by default, is left to libpng: zlib inflates it in a
// few milliseconds, and a copy of all the rows costs more than libdeflate saves. The picture
// fuzzer sets 0, so that its small files reach the whole-buffer path; gives the one it replaces.
qint64 setSmallestInflated(qint64 bytes);
