// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

struct FT_FaceRec_;

// One glyph of a laid-out line. Positions are 26.6 fixed point (64 units to the pixel) from the
// pen position on the baseline, y up.
struct PlacedGlyph
{
    unsigned int glyph; // index in the face
    qint64 x;
    qint64 y;
    int cluster; // UTF-16 index in the line of the first character the glyph shows
};

// Lays `line` out as text engines do: the Unicode Bidirectional Algorithm with the paragraph
// direction of its first strong character, runs of one script and one direction, each shaped
// with HarfBuzz on `face` at its current size. Glyphs come in visual order from the left. Only
// the part of a long line that can reach `visibleWidth` (26.6) is shaped: the start of a
// left-to-right line, the end of a right-to-left one, which is what shows at the left. Overlong
// runs of marks and of invisible characters are cut first (boundMarkRuns,
// collapseInvisibleRuns). Empty when the line is empty or shaping failed.
std::vector<PlacedGlyph> layOutLine(FT_FaceRec_ *face, const QString &line, qint64 visibleWidth);
