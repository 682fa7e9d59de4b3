// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/picture/picturerows.h"
#include "rendering/support/cardfailure.h"

#include <QIODevice>
#include <QImage>

#include <functional>
#include <memory>

// A background opened for a card: the rows of a picture whose decoder gives them a few at a time
// straight from the file, or a picture that is decoded whole when it is first asked for.
class OpenedPicture
{
public:
    using WholeDecoder = std::function<InputResult<QImage>(bool *orientationTagged)>;

    OpenedPicture(std::unique_ptr<PictureRows> rows, QImage::Format format, bool orientationTagged);
    explicit OpenedPicture(WholeDecoder decode);

    // The rows, top down, in the format asked for; null for a picture decoded whole.
    PictureRows *rows() const;
    std::unique_ptr<PictureRows> takeRows();

    // The whole picture: its rows in the format asked for, in huge-page memory, or the picture as
    // the reader its format needs makes it (RGB32 for 32-bit pixels, RGB888 for any other). Once.
    InputResult<QImage> whole();

    // Whether the picture carries an orientation tag: known once opened for rows, once decoded
    // for a whole picture.
    bool orientationTagged() const;

private:
    std::unique_ptr<PictureRows> streamed;
    QImage::Format format = QImage::Format_RGB888;
    WholeDecoder decode;
    bool tagged = false;
};

// The one place that picks a picture's decoder. Opens the picture at `picture`'s position (which
// must outlive what is opened) by its content: a JPEG, or a PNG that PngRows takes, as rows in
// `format` (RGB888 or RGB32), the header read and checked against the card limit and the decode
// budget; an icon's first entry, and anything else Qt reads, to be decoded whole. A refusal where
// what can be told from the headers already refuses it.
InputResult<OpenedPicture> openPictureRows(QIODevice &picture, QImage::Format format);
