// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/cardfailure.h"

#include <QIODevice>
#include <QImageReader>

#include <optional>

// Pictures declaring more pixels than this are refused before any pixel memory is allocated.
constexpr qint64 largestBackgroundPixels = 200'000'000;

// Bytes that decoding a picture into a card of `cardPixels` pixels may take: six a pixel for
// the decoded picture and its conversion, and 100 MB for the decoder's own needs.
qint64 decodeBudget(qint64 cardPixels);

// Why a vector picture is refused before even its size is asked: Qt reads its size by loading
// it whole, decoding the rasters it embeds at whatever size they declare. Reads `picture` from
// `start` and leaves it where `reader` left it.
std::optional<CardProblem> embeddedRasterProblem(QImageReader &reader, QIODevice &picture,
                                                 qint64 start);

// Why a picture in `format` (as Qt names it) of `declared` size, decoded to `made` pixels, is
// refused before decoding: its decoder would go over the budget of the card it makes, or it wraps
// a picture larger than the pixel limit. Reads the headers of `picture` from `start` where the
// reader cannot tell, and leaves `picture` where it was.
std::optional<CardProblem> decodeCostProblem(const QByteArray &format, QImage::Format made,
                                             QIODevice &picture, qint64 start,
                                             const QSize &declared);
