// SPDX-License-Identifier: MIT
#pragma once

// Compressing a card with libjpeg as Qt's JPEG writer does, for the encoders of this room.

#include "rendering/output/jpegencoder.h"
#include "rendering/support/jpeglibrary.h"

#include <QIODevice>
#include <QString>

#include <csetjmp>

// Sets a compressor up for `card` as Qt's JPEG writer does: the library's defaults for RGB input
// (2 x 2 chroma subsampling), the card's resolution in the JFIF header, baseline tables at
// `quality`.
void setCardDefaults(jpeg_compress_struct &info, const JpegShape &card, int quality);

// Compresses a card of `card`'s size and resolution into `out` with those settings: `compress`
// hands the library the card's data between the settings and the end, and says whether it had
// all of it. False when it had not; false with `error` set when the library or the device failed.
// `out` may then hold part of a file. An error jumps out of `compress`, which therefore owns
// nothing that needs destroying.
template <typename Compress>
bool compressCard(const JpegShape &card, int quality, QIODevice &out, QString &error,
                  Compress compress)
{
    DeviceDestination destination(out);
    JpegCompressor compressor;
    if (setjmp(compressor.failed)) {
        error = QString::fromLocal8Bit(compressor.message);
        return false;
    }
    jpeg_compress_struct &info = compressor.info;
    info.dest = &destination.manager;
    setCardDefaults(info, card, quality);
    if (!compress(info))
        return false;
    jpeg_finish_compress(&info);
    if (destination.failed) {
        error = out.errorString();
        return false;
    }
    return true;
}
