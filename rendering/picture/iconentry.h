// SPDX-License-Identifier: MIT
#pragma once

#include <QIODevice>

#include <optional>

// The first picture of the ICO or CUR file at `picture`'s position, the one Qt's reader reads,
// as a file of its own: a PNG as stored, a bitmap as the BMP file it would be. Qt's icon reader
// multiplies the colour by the alpha, or blackens what the mask hides, and a card keeps the
// stored colour. Nothing for other pictures, or an icon whose entry lies outside the file.
// Leaves `picture` where it was.
std::optional<QByteArray> iconEntry(QIODevice &picture);
