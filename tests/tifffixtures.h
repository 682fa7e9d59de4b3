// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QSize>

// A TIFF of `size` written by libtiff, every pixel the same RGB samples with alpha, at 8 or 16
// bits a sample (16-bit samples are the 8-bit ones times 257); `associated` says the colour is
// already multiplied by the alpha, else the alpha is unassociated.
QByteArray rgbaTiff(const QSize &size, quint8 red, quint8 green, quint8 blue, quint8 alpha,
                    bool associated, int bitsPerSample = 8);

// A 16-bit RGB TIFF of `size` stored a plane a sample, its samples wideSample(), at `x` by `y`
// dots a `unit` (a TIFF resolution unit: 1 none, 2 the inch, 3 the centimetre; 0 for no
// resolution tags).
QByteArray planarTiff16(const QSize &size, float x = 0, float y = 0, int unit = 0);
