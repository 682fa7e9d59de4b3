// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>

// Encodes a card, or its preview, as a Windows BMP file in memory: 24 bits per pixel,
// uncompressed, BITMAPINFOHEADER, rows bottom-up, 72 dpi whatever the card's resolution. RGB888
// and RGB32 pixels are read as they are. Empty for a null card or one too large for the format.
QByteArray encodePreviewStream(QImage card);
