// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

#include <vector>

// Encoders that call the codec libraries directly, with nothing of Qt between the card's pixels
// and the codec: the floors that saving is measured against. Both take an RGB888 picture and
// return the encoded file, empty when encoding failed.

// Baseline JPEG at `quality`, chroma subsampled 2 x 2 (the library's defaults).
std::vector<unsigned char> encodeJpegDirect(const QImage &rgb888, int quality);

// 8-bit RGB PNG at the library's default compression level and filters.
std::vector<unsigned char> encodePngDirect(const QImage &rgb888);
