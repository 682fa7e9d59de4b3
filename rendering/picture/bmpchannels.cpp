// SPDX-License-Identifier: MIT
#include "rendering/picture/bmpchannels.h"

#include "rendering/picture/headerreader.h"

#include <array>
#include <bitset>

namespace {

// Rescales the colours of a decoded BMP whose channels are narrower than 8 bits. The head gives
// the depth and the channel masks, and the bits set in a mask give that channel's width. Each
// channel gets a 256-entry table, through which every pixel is then passed in place. The checks
// all come before the first write, so a picture that does not qualify is left untouched.
constexpr int informationHeader = 14;
constexpr quint32 plainRgb = 0;
constexpr quint32 bitFields = 3;
constexpr quint32 alphaBitFields = 6;

// What Qt's shifted value of a channel `bits` wide is worth spread out.
std::array<uchar, 256> spreadTable(int bits)
{
    std::array<uchar, 256> table{};
    const int largest = (1 << bits) - 1;
    for (int shifted = 0; shifted < 256; ++shifted) {
        // Shifting back recovers the stored value: for 5 bits, 128 becomes 16 and then (16 x 255 +
        // 15) / 31 = 132, while 248 becomes 31 and then 255.
        const int stored = shifted >> (8 - bits);
        table[std::size_t(shifted)] = uchar((stored * 255 + largest / 2) / largest);
    }
    return table;
}

} // namespace

void spreadBmpChannels(const QByteArray &head, QImage &picture)
{
    // 66 bytes reach the end of the third mask: 14 + 40 + 3 x 4.
    if (head.size() < 66 || !head.startsWith("BM") ||
        (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32))
        return;
    const int depth = littleEndian16(head, 28);
    const quint32 compression = littleEndian32(head, 30);
    // 5 bits a channel, which a 16-bit BMP without masks of its own uses.
    quint32 masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (compression == bitFields || compression == alphaBitFields) {
        for (int c = 0; c < 3; ++c)
            masks[c] = littleEndian32(head, informationHeader + 40 + 4 * c);
    } else if (compression != plainRgb || depth != 16) {
        return;
    }
    if (depth != 16 && depth != 32)
        return;
    std::array<std::array<uchar, 256>, 3> tables;
    bool any = false;
    for (int c = 0; c < 3; ++c) {
        const int bits = int(std::bitset<32>(masks[c]).count());
        any = any || (bits > 0 && bits < 8);
        // A channel of no bits, or of 8 and more, gets the 8-bit table, which maps each value to
        // itself.
        tables[std::size_t(c)] = spreadTable(bits > 0 && bits < 8 ? bits : 8);
    }
    if (!any)
        return;
    for (int y = 0; y < picture.height(); ++y) {
        auto *pixel = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb value = pixel[x];
            pixel[x] =
                qRgba(tables[0][std::size_t(qRed(value))], tables[1][std::size_t(qGreen(value))],
                      tables[2][std::size_t(qBlue(value))], qAlpha(value));
        }
    }
}
