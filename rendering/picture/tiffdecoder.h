// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/cardfailure.h"

#include <QIODevice>
#include <QImage>

#include <optional>

// A TIFF whose colour comes with alpha or other extra samples, read from `picture` (a TIFF from
// its current position) row by row with libtiff into RGB32: the stored colour of every pixel,
// alpha dropped. Unassociated alpha keeps the colour under transparent pixels, which Qt's reader
// multiplies away; associated alpha is taken as stored. Nothing for any other TIFF, or one this
// reader does not lay out (tiles, other than 8 or 16 bits a sample), which Qt's reader then reads
// as before. `orientationTagged` tells whether the picture carries an orientation other than
// top-left. The caller has checked its size against the limit and the decode budget;
// `memoryBudget` bounds what libtiff may allocate at once.
std::optional<InputResult<QImage>>
decodeTiffWithExtraSamples(QIODevice &picture, qint64 memoryBudget, bool *orientationTagged);
