// SPDX-License-Identifier: MIT
#include "rendering/picture/picturerows.h"

#include "rendering/support/hugepageimage.h"

InputResult<QImage> decodeAllRows(PictureRows &rows, QImage::Format format)
{
    const QSize size = rows.size();
    QImage image = hugePageImage(size.width(), size.height(), format);
    if (image.isNull())
        return CardProblem::OutOfMemory;
    rows.applyResolution(image);
    // bits() would detach an image that shares its pixels, moving the rows into a fresh copy;
    // constBits() keeps them in the memory hugePageImage() returned.
    if (!rows.read(const_cast<uchar *>(image.constBits()), image.bytesPerLine(), size.height()))
        return CardProblem::NotAPicture;
    return image;
}
