// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/cardfailure.h"

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>

#include <memory>
#include <optional>

class FontFile;

// A font loaded from one font file (the first face of a collection) at one pixel size. It keeps
// the file open while it lives and reads only the parts it draws. One font is used by one thread
// at a time.
class CardFont
{
public:
    static InputResult<CardFont> load(const QString &path, int pixelSize);

    // A font from a file already open: fonts on several threads, one each, share one descriptor.
    static InputResult<CardFont> fromFile(std::shared_ptr<const FontFile> file, int pixelSize);

    // The open font file, shared.
    std::shared_ptr<const FontFile> file() const;

    // Whether everything drawn so far came whole from the version of the file opened: no read of
    // it fell short and it has not changed since. A card drawn while this fails may have holes.
    bool intact() const;

    CardFont(CardFont &&) noexcept;
    CardFont &operator=(CardFont &&) noexcept;
    ~CardFont();

    // Whether a line whose ascender line lies at y can put any ink on a picture that high.
    bool reachesPicture(int y, int pictureHeight) const;

    // How many top rows of a picture `pictureWidth` wide drawLine needs to draw `line` there
    // exactly as on the whole picture: down to the lowest row its glyphs' own outlines and bitmaps
    // reach, which in a damaged font may lie far below the font's bounds.
    qint64 rowsDrawn(int x, int y, const QString &line, int pictureWidth);

    // Draws `line` laid out by layOutLine, antialiased, opaque `color`. The pen starts at x and
    // the ascender line lies at y; ink outside `card` is clipped. Characters the font lacks are
    // drawn as its missing-glyph shape. Gives the smallest rectangle of `card` holding every
    // pixel the line may have changed, empty when it changed none.
    QRect drawLine(QImage &card, int x, int y, const QString &line, QRgb color);

    // The same, changing only the pixels within `clip`: the ink there is the ink the whole line
    // leaves there. Gives what the whole line may change, so an empty clip only measures it.
    QRect drawLine(QImage &card, int x, int y, const QString &line, QRgb color, const QRect &clip);

private:
    struct Loaded;
    explicit CardFont(std::unique_ptr<Loaded> loaded);

    std::unique_ptr<Loaded> loaded;
};
