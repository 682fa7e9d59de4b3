// SPDX-License-Identifier: MIT
#pragma once

#include <QIODevice>

#include <optional>

// The bytes a PNG's rows inflate to, filter bytes included, every interlace pass counted, by the
// header at the start of `header` (signature, IHDR chunk); nothing for a header that is not one.
std::optional<qint64> pngRowBytes(const QByteArray &header);

// Whether the zlib stream of the PNG at `start` inflates to more than its rows need and a small
// slack: libpng inflates what follows the rows to its end, which a few megabytes of zeros make
// gigabytes. Stops as soon as it knows; a damaged stream is left for the decoder to answer.
// Leaves `picture` where it was.
bool pngStreamRunsPastItsRows(QIODevice &picture, qint64 start);
