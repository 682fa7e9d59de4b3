// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>

// Encodes an RGB888 card as a Windows BMP file in memory: 24 bits per pixel, uncompressed,
// BITMAPINFOHEADER, rows bottom-up. Empty for a null card or one too large for the format.
QByteArray encodePreviewStream(const QImage &card);
