// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/cardfailure.h"

#include <QIODevice>
#include <QImage>

// A JPEG read from `picture` with libjpeg-turbo straight into RGB32 or RGB888 (`format`) pixels in
// huge-page memory,
// with the same pixels Qt's JPEG reader gives: the library's accurate integer DCT and smooth
// chroma upsampling, grey levels spread to the three channels, Adobe's CMYK multiplied out. The
// header is checked first: more pixels than the card limit allows, or more memory than the
// decode budget, is refused before any pixel memory is taken. `orientationTagged` tells whether
// its Exif data carries an orientation other than upright.
InputResult<QImage> decodeJpeg(QIODevice &picture, bool *orientationTagged, QImage::Format format);
