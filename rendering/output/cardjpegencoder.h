// SPDX-License-Identifier: MIT
#pragma once

#include <QIODevice>
#include <QImage>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

// A background's JPEG blocks, encoded once for every card drawn on it.
struct BackgroundBlocks;

// The blocks of `background` (RGB888) as writeJpeg encodes it at `quality`, to be shared by the
// encoders of all cards drawn on it; empty when it cannot be encoded.
std::shared_ptr<const BackgroundBlocks> encodeBackgroundBlocks(const QImage &background,
                                                               int quality);

// Encodes cards drawn on one background, one card at a time: only the blocks under a card's text
// are encoded anew, the rest are the background's, and the bytes are those writeJpeg gives for
// the whole card. Each thread needs an encoder of its own.
class CardJpegEncoder
{
public:
    explicit CardJpegEncoder(std::shared_ptr<const BackgroundBlocks> background);
    ~CardJpegEncoder();
    CardJpegEncoder(const CardJpegEncoder &) = delete;
    CardJpegEncoder &operator=(const CardJpegEncoder &) = delete;

    // Writes `card`, which differs from the background only within `ink`, as
    // writeJpeg(card, quality, out, error) does. Any other card, one of another size or quality
    // included, is handed to writeJpeg itself.
    bool write(const QImage &card, const std::vector<QRect> &ink, int quality, QIODevice &out,
               QString &error);

private:
    struct Blocks;
    std::unique_ptr<Blocks> blocks;
};
