#include "cardfont.h"

#include "coverageblend.h"
#include "inputfile.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <vector>

namespace {

template <auto Destroy> struct CDeleter
{
    template <typename T> void operator()(T *handle) const { Destroy(handle); }
};
using FtLibrary = std::unique_ptr<FT_LibraryRec_, CDeleter<&FT_Done_FreeType>>;
using FtFace = std::unique_ptr<FT_FaceRec_, CDeleter<&FT_Done_Face>>;
using HbFont = std::unique_ptr<hb_font_t, CDeleter<&hb_font_destroy>>;
using HbBuffer = std::unique_ptr<hb_buffer_t, CDeleter<&hb_buffer_destroy>>;

// FreeType and HarfBuzz positions are 26.6 fixed point: 64 units to the pixel.
qint64 roundToPixels(qint64 fixed26_6) { return (fixed26_6 + 32) >> 6; }

// Characters shaped at first; a longer line is shaped further only while it has not left the
// picture yet.
constexpr int firstShapedCharacters = 512;

qint64 runAdvance(hb_buffer_t *buffer)
{
    unsigned int count = 0;
    const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, &count);
    qint64 advance = 0;
    for (unsigned int i = 0; i < count; ++i)
        advance += positions[i].x_advance;
    return advance;
}

// Shapes `line` as one run into `buffer`, or as much of its start as reaches `rightmostPen` from
// pen position `x`: a line of millions of characters then costs what its visible part costs.
// False when HarfBuzz ran out of memory.
bool shapeVisiblePart(hb_font_t *font, hb_buffer_t *buffer, const QString &line, int x,
                      qint64 rightmostPen)
{
    const auto *text = reinterpret_cast<const uint16_t *>(line.utf16());
    const int length = line.size();
    int shaped = std::min(length, firstShapedCharacters);
    for (;;) {
        if (shaped < length && QChar::isHighSurrogate(line.at(shaped - 1).unicode()))
            ++shaped;
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf16(buffer, text, length, 0, shaped);
        hb_buffer_guess_segment_properties(buffer);
        // A right-to-left run shows the end of its text first: shape it whole.
        if (shaped < length && HB_DIRECTION_IS_BACKWARD(hb_buffer_get_direction(buffer))) {
            shaped = length;
            continue;
        }
        hb_shape(font, buffer, nullptr, 0);
        if (!hb_buffer_allocation_successful(buffer))
            return false;
        if (shaped == length || x + roundToPixels(runAdvance(buffer)) > rightmostPen)
            return true;
        shaped = int(std::min<qint64>(length, qint64(shaped) * 2));
    }
}

} // namespace

struct CardFont::Face
{
    // Declaration order is destruction order in reverse: the font before the face before the
    // library, all before the bytes they read from.
    QByteArray file;
    FtLibrary library;
    FtFace face;
    HbFont font;
    HbBuffer buffer;
    int pixelSize = 0;
    int ascent = 0; // from the ascender line down to the baseline, in whole pixels
    int inkAbove = 0; // how far any glyph may reach above the baseline, in pixels
    int inkBelow = 0; // and below it
    std::vector<unsigned char> expandedMono;
    std::vector<unsigned char> clippedCoverage;

    explicit Face(QByteArray file) : file(std::move(file)) {}
    CoverageMask renderGlyph(hb_codepoint_t glyph, qint64 originX, qint64 originY,
                             const QSize &picture, qint64 &left, qint64 &top);
    CoverageMask renderClippedOutline(FT_Outline &outline, qint64 originX, qint64 originY,
                                      const QSize &picture, qint64 &left, qint64 &top);
};

CardFont::CardFont(std::unique_ptr<Face> face) : face(std::move(face)) {}
CardFont::CardFont(CardFont &&) noexcept = default;
CardFont &CardFont::operator=(CardFont &&) noexcept = default;
CardFont::~CardFont() = default;

InputResult<QByteArray> CardFont::readFile(const QString &path)
{
    // Real fonts, CJK collections included, stay well below this.
    constexpr qint64 largestFontBytes = qint64(256) << 20;
    return readInputFile(path, largestFontBytes, CardProblem::NotAFont);
}

InputResult<CardFont> CardFont::load(const QString &path, int pixelSize)
{
    if (pixelSize <= 0)
        return CardProblem::NotAFont;
    InputResult<QByteArray> file = readFile(path);
    if (!file)
        return file.failure();
    return fromBytes(std::move(*file), pixelSize);
}

InputResult<CardFont> CardFont::fromBytes(QByteArray file, int pixelSize)
{
    if (pixelSize <= 0 || file.isEmpty())
        return CardProblem::NotAFont;
    auto face = std::make_unique<Face>(std::move(file));

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return CardProblem::OutOfMemory;
    face->library.reset(library);

    FT_Face ftFace = nullptr;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte *>(face->file.constData()),
                           static_cast<FT_Long>(face->file.size()), 0, &ftFace) != 0)
        return CardProblem::NotAFont;
    face->face.reset(ftFace);
    if (FT_Set_Pixel_Sizes(ftFace, 0, static_cast<FT_UInt>(pixelSize)) != 0)
        return CardProblem::NotAFont;

    face->font.reset(hb_ft_font_create_referenced(ftFace));
    face->buffer.reset(hb_buffer_create());
    if (!hb_buffer_allocation_successful(face->buffer.get()))
        return CardProblem::OutOfMemory;

    const FT_Size_Metrics &metrics = ftFace->size->metrics;
    face->pixelSize = pixelSize;
    face->ascent = static_cast<int>(roundToPixels(metrics.ascender));
    const qint64 bboxTop =
        FT_IS_SCALABLE(ftFace) ? FT_MulFix(ftFace->bbox.yMax, metrics.y_scale) : 0;
    const qint64 bboxBottom =
        FT_IS_SCALABLE(ftFace) ? -FT_MulFix(ftFace->bbox.yMin, metrics.y_scale) : 0;
    // A damaged font's glyphs may overshoot its own bounding box: allow an em.
    face->inkAbove = static_cast<int>(std::clamp<qint64>(
        std::max<qint64>(roundToPixels(bboxTop), face->ascent) + pixelSize, 0, 1 << 20));
    face->inkBelow = static_cast<int>(std::clamp<qint64>(
        std::max<qint64>(roundToPixels(bboxBottom), -roundToPixels(metrics.descender)) + pixelSize,
        0, 1 << 20));
    return CardFont(std::move(face));
}

bool CardFont::reachesPicture(int y, int pictureHeight) const
{
    const qint64 baseline = qint64(y) + face->ascent;
    return baseline - face->inkAbove < pictureHeight && baseline + face->inkBelow >= 0;
}

// Rasterises only the part of an outline that lands on the picture: a damaged font's glyph can
// span tens of thousands of pixels, and a whole bitmap of it would cost a gigabyte.
CoverageMask CardFont::Face::renderClippedOutline(FT_Outline &outline, qint64 originX,
                                                  qint64 originY, const QSize &picture,
                                                  qint64 &left, qint64 &top)
{
    const CoverageMask nothing{nullptr, 0, 0, 0};
    FT_BBox box; // 26.6, y up from the glyph origin
    FT_Outline_Get_CBox(&outline, &box);
    left = std::max<qint64>(0, originX + (qint64(box.xMin) >> 6));
    top = std::max<qint64>(0, originY - ((qint64(box.yMax) + 63) >> 6));
    const qint64 right =
        std::min<qint64>(picture.width(), originX + ((qint64(box.xMax) + 63) >> 6));
    const qint64 bottom = std::min<qint64>(picture.height(), originY - (qint64(box.yMin) >> 6));
    if (left >= right || top >= bottom)
        return nothing;
    const int width = static_cast<int>(right - left);
    const int rows = static_cast<int>(bottom - top);
    clippedCoverage.assign(std::size_t(width) * std::size_t(rows), 0);

    FT_Bitmap target;
    FT_Bitmap_Init(&target);
    target.width = static_cast<unsigned int>(width);
    target.rows = static_cast<unsigned int>(rows);
    target.pitch = width;
    target.buffer = clippedCoverage.data();
    target.num_grays = 256;
    target.pixel_mode = FT_PIXEL_MODE_GRAY;
    // The target's bottom-left corner becomes the outline's origin; the rasteriser clips the rest.
    FT_Outline_Translate(&outline, static_cast<FT_Pos>((originX - left) * 64),
                         static_cast<FT_Pos>((bottom - originY) * 64));
    if (FT_Outline_Get_Bitmap(library.get(), &outline, &target) != 0)
        return nothing;
    return {clippedCoverage.data(), width, rows, width};
}

CoverageMask CardFont::Face::renderGlyph(hb_codepoint_t glyph, qint64 originX, qint64 originY,
                                         const QSize &picture, qint64 &left, qint64 &top)
{
    const CoverageMask nothing{nullptr, 0, 0, 0};
    if (FT_Load_Glyph(face.get(), glyph, FT_LOAD_NO_HINTING) != 0)
        return nothing;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE)
        return renderClippedOutline(slot->outline, originX, originY, picture, left, top);
    if (slot->format != FT_GLYPH_FORMAT_BITMAP)
        return nothing;
    // Embedded bitmaps are no larger than the data the font file holds for them.
    const FT_Bitmap &bitmap = slot->bitmap;
    left = originX + slot->bitmap_left;
    top = originY - slot->bitmap_top;
    const int width = static_cast<int>(bitmap.width);
    const int rows = static_cast<int>(bitmap.rows);
    if (width == 0 || rows == 0 || !bitmap.buffer)
        return nothing;
    const unsigned char *topRow =
        bitmap.pitch >= 0 ? bitmap.buffer : bitmap.buffer + qint64(rows - 1) * -bitmap.pitch;

    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
        return {topRow, width, rows, bitmap.pitch};
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return nothing;
    // Embedded one-bit strikes: one byte of coverage per bit.
    expandedMono.assign(std::size_t(width) * std::size_t(rows), 0);
    for (int row = 0; row < rows; ++row) {
        const unsigned char *bits = topRow + qint64(row) * bitmap.pitch;
        for (int column = 0; column < width; ++column) {
            if (bits[column >> 3] & (0x80 >> (column & 7)))
                expandedMono[std::size_t(row) * width + column] = 255;
        }
    }
    return {expandedMono.data(), width, rows, width};
}

void CardFont::drawLine(QImage &card, int x, int y, const QString &line, QRgb color)
{
    if (line.isEmpty() || !reachesPicture(y, card.height()))
        return;
    const qint64 baseline = qint64(y) + face->ascent;
    // Past this pen position nothing can reach the picture any more.
    const qint64 rightmostPen = qint64(card.width()) + 2 * qint64(face->pixelSize);

    hb_buffer_t *buffer = face->buffer.get();
    if (!shapeVisiblePart(face->font.get(), buffer, line, x, rightmostPen))
        return;

    unsigned int count = 0;
    const hb_glyph_info_t *glyphs = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, nullptr);
    qint64 pen = 0; // 26.6
    for (unsigned int i = 0; i < count; ++i) {
        const qint64 originX = x + roundToPixels(pen + positions[i].x_offset);
        const qint64 originY = baseline - roundToPixels(positions[i].y_offset);
        pen += positions[i].x_advance;
        if (originX > rightmostPen)
            return;
        qint64 left = 0;
        qint64 top = 0;
        const CoverageMask mask =
            face->renderGlyph(glyphs[i].codepoint, originX, originY, card.size(), left, top);
        if (mask.topRow)
            blendCoverage(card, left, top, mask, color);
    }
}
