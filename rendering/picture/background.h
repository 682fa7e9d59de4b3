// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/cardfailure.h"

#include <QIODevice>
#include <QImage>

#include <optional>

// The picture `picture` reads, before its conversion to RGB888 where that saves a copy: 32-bit
// pixels as the decoder gave them come back as RGB32, alpha made opaque and colour kept, in the
// same memory; anything else comes back as RGB888. Its format is recognised from the content, only
// the first frame is read and no orientation tag is applied; converted to RGB888, alpha is dropped
// without blending, so transparent pixels keep their stored colour. `orientationTagged`, when
// given, tells whether the picture carries an orientation tag.
InputResult<QImage> decodeBackground(QIODevice &picture, bool *orientationTagged = nullptr);

// Converts a picture, or a card drawn on one, to RGB888 in place where it can.
InputResult<QImage> inRgb888(QImage picture);
