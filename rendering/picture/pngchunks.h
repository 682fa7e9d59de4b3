// SPDX-License-Identifier: MIT
#pragma once

#include <QIODevice>

#include <optional>

// Where a PNG's image data lies, in offsets from its signature.
struct PngChunks
{
    // The image data's chunks follow one another and an empty IEND comes right after them: libpng
    // reads nothing of the file once it has the rows.
    bool imageDataLast = false;
    // The first IDAT chunk, and just past the last one.
    qint64 imageDataStart = 0;
    qint64 imageDataEnd = 0;
    // The IDAT chunks' data alone.
    qint64 imageDataBytes = 0;
};

// The image data of the PNG at `start` when it holds no chunk but its header, its image data,
// its end and its resolution (any other one Qt's reader may turn into text, a colour space or
// transparency on the card); nothing otherwise. A file that ends early passes; decoding it fails
// as Qt's reader does. Leaves `picture` where it was.
std::optional<PngChunks> plainPngChunks(QIODevice &picture, qint64 start);
