// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QImage>

// Qt's BMP reader widens a channel of fewer than 8 bits by shifting it, so that a 5-bit white
// becomes 248. Given the BMP's first 66 bytes (file header, information header, masks) and the
// 32-bit picture Qt made of it, spreads every such channel over 0 to 255, rounded: v x 255 / 31
// for 5 bits, v x 255 / 63 for 6. Other pictures are left as they are.
void spreadBmpChannels(const QByteArray &head, QImage &picture);
