// SPDX-License-Identifier: MIT
#include "rendering/text/linelayout.h"

#include "rendering/support/cdeleter.h"
#include "rendering/text/invisibleruns.h"
#include "rendering/text/markruns.h"

#include <raqm.h>

#include <algorithm>
#include <memory>

namespace {

using Raqm = std::unique_ptr<raqm_t, CDeleter<&raqm_destroy>>;

// Characters shaped at first; a longer line is shaped further only while what was shaped does
// not reach past the picture yet.
constexpr int firstShapedCharacters = 512;

// How far a part is grown to reach the end of a run of the other direction: a longer run is
// ordered as if it ended where the part does.
constexpr int farthestStrongBoundary = 65'536;

// The code point at `index`, leaving `index` on its last UTF-16 unit.
char32_t codePointAt(const QString &line, int &index)
{
    int units = 1;
    const char32_t c = codePointAt(line, index, units);
    index += units - 1;
    return c;
}

// The paragraph direction: that of the first character of types L, R or AL outside isolates,
// left to right when there is none.
bool isRightToLeft(const QString &line)
{
    int isolates = 0;
    for (int i = 0; i < line.size(); ++i) {
        switch (QChar::direction(codePointAt(line, i))) {
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
            ++isolates;
            break;
        case QChar::DirPDI:
            isolates = std::max(0, isolates - 1);
            break;
        case QChar::DirL:
            if (isolates == 0)
                return false;
            break;
        case QChar::DirR:
        case QChar::DirAL:
            if (isolates == 0)
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

// Whether `c` is a whole character of the paragraph's own strong direction.
bool isStrongIn(QChar c, bool rightToLeft)
{
    if (c.isSurrogate())
        return false;
    const QChar::Direction type = c.direction();
    return rightToLeft ? type == QChar::DirR || type == QChar::DirAL : type == QChar::DirL;
}

// Whether the part of `line` that shows, its first `shaped` characters (its last ones when
// right to left), ends in text of the other direction after its last strong character: the
// bidi algorithm orders such a run by where it ends, so the part must reach that end.
bool endsInOppositeRun(const QString &line, int shaped, bool rightToLeft)
{
    const int length = line.size();
    for (int k = 0; k < shaped; ++k) {
        const QChar c = line.at(rightToLeft ? length - shaped + k : shaped - 1 - k);
        if (isStrongIn(c, rightToLeft))
            return false;
        if (isStrongIn(c, !rightToLeft))
            return true;
    }
    return false;
}

// The characters [begin, end) of `line` laid out as a paragraph of the given direction, with
// the pen's advance past them in `width`.
bool layOutPart(FT_Face face, const QString &line, int begin, int end, bool rightToLeft,
                std::vector<PlacedGlyph> &glyphs, qint64 &width)
{
    std::vector<uint32_t> text;
    std::vector<int> starts; // UTF-16 index in the line of each code point in `text`
    text.reserve(std::size_t(end - begin));
    starts.reserve(std::size_t(end - begin));
    for (int i = begin; i < end; ++i) {
        starts.push_back(i);
        text.push_back(codePointAt(line, i));
    }
    Raqm layout(raqm_create());
    if (!layout || !raqm_set_text(layout.get(), text.data(), text.size()) ||
        !raqm_set_freetype_face(layout.get(), face) ||
        !raqm_set_par_direction(layout.get(),
                                rightToLeft ? RAQM_DIRECTION_RTL : RAQM_DIRECTION_LTR) ||
        !raqm_layout(layout.get()))
        return false;
    std::size_t count = 0;
    const raqm_glyph_t *placed = raqm_get_glyphs(layout.get(), &count);
    if (!placed)
        return false;
    glyphs.clear();
    glyphs.reserve(count);
    qint64 pen = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int cluster = placed[i].cluster < starts.size() ? starts[placed[i].cluster] : begin;
        glyphs.push_back({placed[i].index, pen + placed[i].x_offset, placed[i].y_offset, cluster});
        pen += placed[i].x_advance;
    }
    width = pen;
    return true;
}

std::vector<PlacedGlyph> layOutText(FT_Face face, const QString &line, qint64 visibleWidth)
{
    std::vector<PlacedGlyph> glyphs;
    const int length = line.size();
    if (length == 0)
        return glyphs;
    // A left-to-right line shows its start at the pen, a right-to-left one its end: shape that
    // part, growing it while it does not reach past the picture. A part that ends inside a run
    // of the other direction is grown to that run's end, so that the bidi algorithm orders what
    // was shaped as it would order the whole line; text that cannot show is never shaped.
    const bool rightToLeft = isRightToLeft(line);
    int shaped = std::min(length, firstShapedCharacters);
    qint64 shapedWidth = -1;
    for (;;) {
        const auto boundary = [&] { return line.at(rightToLeft ? length - shaped : shaped - 1); };
        if (endsInOppositeRun(line, shaped, rightToLeft)) {
            const int longest = std::min(length, shaped + farthestStrongBoundary);
            while (shaped < longest && !isStrongIn(boundary(), rightToLeft))
                ++shaped;
        }
        // Never split a surrogate pair.
        if (shaped < length &&
            (rightToLeft ? boundary().isLowSurrogate() : boundary().isHighSurrogate()))
            ++shaped;
        const int begin = rightToLeft ? length - shaped : 0;
        qint64 width = 0;
        if (!layOutPart(face, line, begin, begin + shaped, rightToLeft, glyphs, width))
            return {};
        // A part that grew without moving the pen drew its new half at one spot: what the face
        // draws with no advance at all, whose shaping would otherwise run to the line's end.
        if (shaped == length || width > visibleWidth || width <= shapedWidth)
            return glyphs;
        shapedWidth = width;
        shaped = int(std::min<qint64>(length, qint64(shaped) * 2));
    }
}

} // namespace

std::vector<PlacedGlyph> layOutLine(FT_FaceRec_ *face, const QString &line, qint64 visibleWidth)
{
    // Marks first: cutting a run of them can bring invisible characters together.
    const CollapsedLine bounded = boundMarkRuns(line);
    const CollapsedLine collapsed = collapseInvisibleRuns(bounded.text);
    std::vector<PlacedGlyph> glyphs = layOutText(face, collapsed.text, visibleWidth);
    for (PlacedGlyph &glyph : glyphs) {
        if (!collapsed.origins.empty())
            glyph.cluster = collapsed.origins[std::size_t(glyph.cluster)];
        if (!bounded.origins.empty())
            glyph.cluster = bounded.origins[std::size_t(glyph.cluster)];
    }
    return glyphs;
}
