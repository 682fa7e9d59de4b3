// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

// Pixel conversions on the calling thread alone. Qt splits a large conversion over its global
// thread pool and waits for every part; a pool thread that could not start (no address space
// left for its stack) would leave it waiting for ever.

// `picture` in `format`, converted a band of rows at a time, each too small for Qt to share out,
// into new memory (huge pages where large); its resolution and colour space kept, its text not.
// Null when the memory cannot be had.
QImage convertedHere(const QImage &picture, QImage::Format format);

// A 32-bit picture with straight alpha, or none, made RGB32 in place: alpha made opaque, colour
// kept.
void makeOpaqueHere(QImage &picture);

// `picture` without the text its decoder attached (a PNG's or TIFF's descriptions, an icon's
// depth): a card carries none. Its pixels stay where they are.
QImage withoutText(QImage picture);
