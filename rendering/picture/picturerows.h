// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/cardfailure.h"

#include <QImage>
#include <QSize>

// A picture decoded a few rows at a time, top down, as RGB888.
class PictureRows
{
public:
    virtual ~PictureRows() = default;

    virtual QSize size() const = 0;

    // Decodes the next `count` rows to `first` and each `stride` bytes after it; false when the
    // picture turned out damaged or fewer rows are left.
    virtual bool read(uchar *first, qint64 stride, int count) = 0;

    // Gives `picture` the resolution Qt's reader would give this picture; it keeps its own where
    // the picture states none.
    virtual void applyResolution(QImage &picture) const = 0;
};

// Every row of `rows`, in `format` (the one they were started in), with their resolution, in
// huge-page memory.
InputResult<QImage> decodeAllRows(PictureRows &rows, QImage::Format format);
