// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/cardfailure.h"

#include <QByteArray>
#include <QIODevice>
#include <QImage>

// The picture `picture` holds from its position, read by Qt's reader for `format` (recognised from
// the content when empty; TGA refused) into memory cleared beforehand: rows a reader leaves
// unwritten are black, never what the memory held before. TIFFs libtiff lays out better are read
// with libtiff. Its size, the decode budget and what its headers say are checked before any
// pixel memory is taken. 32-bit pixels come back as opaque RGB32 with their colour kept, any
// other as RGB888, without text; converted on the calling thread.
InputResult<QImage> decodeWithQt(QIODevice &picture, const QByteArray &format,
                                 bool *orientationTagged);
