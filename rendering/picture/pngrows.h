// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/picture/picturerows.h"

#include <QIODevice>

#include <memory>

class InflatedPng;

// An 8-bit RGB or RGBA PNG, not interlaced: the RGB samples as stored, as Qt's reader gives them
// and the card keeps them under transparent pixels, as RGB888 or as opaque RGB32. Its header is
// read with libpng; its rows come from its image data inflated at once where that is sound, and
// from libpng row by row otherwise.
class PngRows : public PictureRows
{
public:
    // The rows of the PNG at `picture`'s position, its header read. Null for any picture whose
    // card Qt's reader would make otherwise, or not at all: another depth or colour type,
    // interlace, a palette, a transparent colour, text, a colour space or any other chunk but its
    // resolution, more pixels than the card limit or the decode budget allow, a damaged header. The
    // rows come in `format`, RGB888 or RGB32. The device must outlive the rows.
    static std::unique_ptr<PngRows> start(QIODevice &picture, QImage::Format format);

    struct Decoder;
    // Made by start() alone: no one else has a decoder to give.
    PngRows(std::unique_ptr<Decoder> decoder, std::unique_ptr<InflatedPng> inflated,
            bool alphaToDrop);
    ~PngRows() override;

    QSize size() const override;
    bool read(uchar *first, qint64 stride, int count) override;
    void applyResolution(QImage &picture) const override;

private:
    std::unique_ptr<Decoder> decoder;
    std::unique_ptr<InflatedPng> inflated;
    // libpng's 32-bit rows keep the picture's alpha; the card's pixels are opaque.
    bool alphaToDrop;
};
