// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/cardfailure.h"

#include <QIODevice>
#include <QImage>

#include <optional>

// A TIFF whose colour comes with alpha or other extra samples, or is stored a plane a sample,
// read from `picture` (a TIFF from its current position) row by row with libtiff into RGB32: the
// stored colour of every pixel, alpha dropped. Unassociated alpha keeps the colour under
// transparent pixels, which Qt's reader multiplies away; associated alpha is taken as stored;
// Qt's reader leaves rows of planar 16-bit pictures unwritten. Nothing for any other TIFF, or
// one this reader does not lay out (tiles, other than 8 or 16 bits a sample), which Qt's reader
// then reads as before. `orientationTagged` tells whether the picture carries an orientation
// other than top-left. The caller has checked its size against the limit and the decode budget;
// a row longer than `memoryBudget`, the most libtiff may allocate at once, is refused before it
// is allocated.
std::optional<InputResult<QImage>> decodeTiffRows(QIODevice &picture, qint64 memoryBudget,
                                                  bool *orientationTagged);
