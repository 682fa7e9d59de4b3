#pragma once

#include <QImage>
#include <QRgb>

// An 8-bit antialiased coverage mask: 0 leaves a pixel alone, 255 paints it fully.
struct CoverageMask
{
    const unsigned char *topRow;
    int width;
    int rows;
    int pitch; // bytes from one row to the next; negative when rows run upward in memory
};

// Blends `color` into an RGB888 or RGB32 picture through `mask`, whose top-left pixel lands at
// (left, top); whatever falls outside the picture is clipped. Both formats get the same channel
// values.
void blendCoverage(QImage &picture, qint64 left, qint64 top, const CoverageMask &mask, QRgb color);
