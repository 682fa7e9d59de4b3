#pragma once

#include "cardfailure.h"

#include <QIODevice>
#include <QImage>

#include <cstddef>
#include <optional>

// Pictures declaring more pixels than this are refused before any pixel memory is allocated.
constexpr qint64 largestBackgroundPixels = 200'000'000;

// Decodes the first frame of a picture held in memory, its format recognised from the content and
// no orientation tag applied, and converts it to RGB888: alpha is dropped without blending, so
// transparent pixels keep their stored colour. Nothing when the picture cannot be decoded.
std::optional<QImage> decodeBackground(const unsigned char *bytes, std::size_t size);

// The picture `picture` reads, before its conversion to RGB888 where that saves a copy: 32-bit
// pixels as the decoder gave them come back as RGB32, alpha made opaque and colour kept, in the
// same memory; anything else comes back as RGB888. Converting the result to RGB888 gives what
// decodeBackground gives for the same bytes. `orientationTagged`, when given, tells whether the
// picture carries an orientation tag, which is not applied.
InputResult<QImage> decodeBackgroundCanvas(QIODevice &picture, bool *orientationTagged = nullptr);

// The size a picture's header declares, read without decoding it; invalid when the format does
// not say before decoding or is not recognised.
QSize declaredBackgroundSize(const unsigned char *bytes, std::size_t size);

// Converts a picture, or a card drawn on one, to RGB888 in place where it can.
InputResult<QImage> inRgb888(QImage picture);
