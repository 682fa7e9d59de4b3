// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/picture/headerreader.h"

#include <QSize>

#include <optional>
#include <vector>

// What a picture's headers say of the memory its decoder needs, read without decoding it.

// The bytes of DCT coefficients libjpeg keeps for the whole picture while it decodes a JPEG in
// several scans (progressive, or one component per scan): two per coefficient, 64 per block, for
// every block of every component. Zero for a JPEG decoded in one scan, or anything else.
qint64 jpegCoefficientBytes(HeaderReader &headers);

// Whether an SVG or SVGZ picture embeds raster pictures: Qt decodes those at whatever size they
// declare, and may read them from other files. Nothing when a compressed picture is damaged or
// inflates to more than `largestText` bytes.
std::optional<bool> svgEmbedsRaster(HeaderReader &headers, bool compressed, qint64 largestText);

// A picture stored inside another, as its own header describes it.
struct WrappedPicture
{
    QSize size;
    int bitsPerPixel; // of the pixels its decoder makes
};

// The size and decoded depth that a PNG header at the start of `png` declares.
std::optional<WrappedPicture> pngHeader(const QByteArray &png);

// The pictures an ICO or CUR directory, an ICNS file, or an MNG or JNG stream holds, each with a
// header that could be read: the outer header says nothing of their sizes. Empty for other
// formats.
std::vector<WrappedPicture> wrappedPictures(HeaderReader &headers);
