// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/picture/picturerows.h"
#include "rendering/support/cardfailure.h"

#include <QIODevice>
#include <QImage>
#include <QSize>

#include <memory>

// A JPEG read from `picture` with libjpeg-turbo straight into RGB32 or RGB888 (`format`) pixels,
// with the same pixels Qt's JPEG reader gives: the library's accurate integer DCT and smooth
// chroma upsampling, grey levels spread to the three channels, Adobe's CMYK multiplied out. The
// header is checked first: more pixels than the card limit allows, or more memory than the decode
// budget, is refused before any pixel memory is taken.
class JpegRows : public PictureRows
{
public:
    // Reads the header and starts decoding. `orientationTagged` tells whether its Exif data
    // carries an orientation other than upright. The device must outlive the rows.
    static InputResult<JpegRows> start(QIODevice &picture, bool *orientationTagged,
                                       QImage::Format format);

    JpegRows(JpegRows &&) noexcept;
    JpegRows &operator=(JpegRows &&) noexcept;
    ~JpegRows() override;

    QSize size() const override;
    int rowsRead() const;

    // Decodes the next `count` rows, top down, to `first` and each `stride` bytes after it; false
    // when the library failed or fewer rows are left.
    bool read(uchar *first, qint64 stride, int count) override;

    // The JFIF header's density, in dots per inch or per centimetre, as Qt's reader reads it.
    void applyResolution(QImage &picture) const override;

private:
    struct Decoder;
    explicit JpegRows(std::unique_ptr<Decoder> decoder);

    std::unique_ptr<Decoder> decoder;
};
