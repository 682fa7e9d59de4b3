// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/cardfailure.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>

#include <memory>
#include <optional>

// A font loaded from one font file (the first face of a collection) at one pixel size. It holds
// the file's bytes while it lives. One font is used by one thread at a time.
class CardFont
{
public:
    static InputResult<CardFont> load(const QString &path, int pixelSize);

    // A font from a file's bytes. The bytes are shared, not copied: fonts made from one read of
    // a file on several threads, one each, hold it once.
    static InputResult<CardFont> fromBytes(QByteArray file, int pixelSize);

    // The font file's bytes, shared: another font made from them reads nothing again.
    QByteArray fileBytes() const;

    CardFont(CardFont &&) noexcept;
    CardFont &operator=(CardFont &&) noexcept;
    ~CardFont();

    // Whether a line whose ascender line lies at y can put any ink on a picture that high.
    bool reachesPicture(int y, int pictureHeight) const;

    // Draws `line` laid out by layOutLine, antialiased, opaque `color`. The pen starts at x and
    // the ascender line lies at y; ink outside `card` is clipped. Characters the font lacks are
    // drawn as its missing-glyph shape. Gives the smallest rectangle of `card` holding every
    // pixel the line may have changed, empty when it changed none.
    QRect drawLine(QImage &card, int x, int y, const QString &line, QRgb color);

private:
    struct Loaded;
    explicit CardFont(std::unique_ptr<Loaded> loaded);

    std::unique_ptr<Loaded> loaded;
};
