// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/cardfailure.h"

#include <QIODevice>
#include <QImage>

#include <optional>

// The picture `picture` reads, before its conversion to RGB888 where that saves a copy: 32-bit
// pixels as the decoder gave them come back as RGB32, alpha made opaque and colour kept, in the
// same memory; anything else comes back as RGB888. Its format is recognised from the content, only
// the first frame is read and no orientation tag is applied; converted to RGB888, alpha is dropped
// without blending, so transparent pixels keep their stored colour. `orientationTagged`, when
// given, tells whether the picture carries an orientation tag. With `pixels` Rgb888, a picture
// its decoder can make in RGB888 directly (JPEG, a PNG that PngRows takes) comes back so, for a
// card that will be RGB888 with no preview made from it first.
enum class BackgroundPixels
{
    AsDecoded,
    Rgb888,
};
InputResult<QImage> decodeBackground(QIODevice &picture, bool *orientationTagged = nullptr,
                                     BackgroundPixels pixels = BackgroundPixels::AsDecoded);

// Converts a picture, or a card drawn on one, to RGB888 in place where it can.
InputResult<QImage> inRgb888(QImage picture);
