// SPDX-License-Identifier: MIT
#include "rendering/text/cardfont.h"

#include "rendering/support/cdeleter.h"
#include "rendering/text/fontfile.h"
#include "rendering/text/glyphmasks.h"
#include "rendering/text/linelayout.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H

#include <QSysInfo>

#include <algorithm>
#include <vector>

namespace {

using FtLibrary = std::unique_ptr<FT_LibraryRec_, CDeleter<&FT_Done_FreeType>>;
using FtFace = std::unique_ptr<FT_FaceRec_, CDeleter<&FT_Done_Face>>;

// FreeType and HarfBuzz positions are 26.6 fixed point: 64 units to the pixel.
qint64 roundToPixels(qint64 fixed26_6)
{
    return (fixed26_6 + 32) >> 6;
}

unsigned char blendChannel(unsigned char under, int over, int coverage)
{
    return static_cast<unsigned char>((under * (255 - coverage) + over * coverage + 127) / 255);
}

// Where red, green and blue lie within one pixel's bytes.
struct PixelLayout
{
    int bytesPerPixel;
    int red;
    int green;
    int blue;
};

PixelLayout layoutOf(QImage::Format format)
{
    if (format == QImage::Format_RGB888)
        return {3, 0, 1, 2};
    // 0xffRRGGBB in native byte order.
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
        return {4, 2, 1, 0};
    return {4, 1, 2, 3};
}

// Blends `color` into an RGB888 or RGB32 picture through `mask`, whose top-left pixel lands at
// (left, top), within `clip`; whatever falls outside the picture is clipped. Both formats get the
// same channel values. Gives the part of the picture the whole mask may have changed.
QRect blendCoverage(QImage &picture, qint64 left, qint64 top, const CoverageMask &mask, QRgb color,
                    const QRect &clip)
{
    Q_ASSERT(picture.format() == QImage::Format_RGB888 || picture.format() == QImage::Format_RGB32);
    const qint64 firstRow = std::max<qint64>(0, -top);
    const qint64 lastRow = std::min<qint64>(mask.rows, picture.height() - top);
    const qint64 firstColumn = std::max<qint64>(0, -left);
    const qint64 lastColumn = std::min<qint64>(mask.width, picture.width() - left);
    if (firstRow >= lastRow || firstColumn >= lastColumn)
        return {};
    const QRect changed(int(left + firstColumn), int(top + firstRow), int(lastColumn - firstColumn),
                        int(lastRow - firstRow));
    const QRect blended = changed & clip;
    if (blended.isEmpty())
        return changed;

    const PixelLayout layout = layoutOf(picture.format());
    const int red = qRed(color);
    const int green = qGreen(color);
    const int blue = qBlue(color);
    const qint64 blendedLeft = blended.left() - left;
    const qint64 blendedRight = blended.right() + 1 - left;
    for (qint64 row = blended.top() - top; row < blended.bottom() + 1 - top; ++row) {
        const unsigned char *coverage = mask.topRow + row * mask.pitch;
        unsigned char *pixel = picture.scanLine(static_cast<int>(top + row)) +
                               (left + blendedLeft) * layout.bytesPerPixel;
        for (qint64 column = blendedLeft; column < blendedRight;
             ++column, pixel += layout.bytesPerPixel) {
            const int amount = coverage[column];
            if (amount == 0)
                continue;
            pixel[layout.red] = blendChannel(pixel[layout.red], red, amount);
            pixel[layout.green] = blendChannel(pixel[layout.green], green, amount);
            pixel[layout.blue] = blendChannel(pixel[layout.blue], blue, amount);
        }
    }
    return changed;
}

// Where FreeType reads the font: the open file, and whether a read of it fell short.
struct FontStream
{
    FT_StreamRec stream{};
    std::shared_ptr<const FontFile> file;
    bool broken = false;
};

// FreeType's read callback; a count of 0 asks only whether `offset` can be reached.
unsigned long readFontStream(FT_Stream stream, unsigned long offset, unsigned char *buffer,
                             unsigned long count)
{
    auto *source = static_cast<FontStream *>(stream->descriptor.pointer);
    if (count == 0)
        return offset > stream->size ? 1 : 0;
    const qint64 got = source->file->read(qint64(offset), buffer, qint64(count));
    // Past the end as opened the font itself is damaged; within it the file has changed or
    // failed, and what is drawn from it would have holes.
    if (got < qint64(count) && qint64(offset) + qint64(count) <= source->file->size())
        source->broken = true;
    return static_cast<unsigned long>(got);
}

} // namespace

// Everything a loaded font holds: the open file, FreeType's library and face, the metrics that
// place a line, and the rasteriser's scratch space.
struct CardFont::Loaded
{
    // Declaration order is destruction order in reverse: the face before the library, both
    // before the stream they read from.
    FontStream source;
    FtLibrary library;
    FtFace face;
    int pixelSize = 0;
    int ascent = 0;   // from the ascender line down to the baseline, in whole pixels
    int inkAbove = 0; // how far any glyph may reach above the baseline, in pixels
    int inkBelow = 0; // and below it
    std::vector<unsigned char> expandedMono;
    std::vector<unsigned char> clippedCoverage;
    GlyphMasks masks;

    explicit Loaded(std::shared_ptr<const FontFile> file)
    {
        source.file = std::move(file);
        source.stream.size = static_cast<unsigned long>(source.file->size());
        source.stream.descriptor.pointer = &source;
        source.stream.read = &readFontStream;
    }
    CoverageMask glyphMask(unsigned int glyph, qint64 originX, qint64 originY, const QSize &picture,
                           qint64 &left, qint64 &top);
    CoverageMask renderGlyph(unsigned int glyph, qint64 originX, qint64 originY,
                             const QSize &picture, qint64 &left, qint64 &top, bool &whole);
    CoverageMask renderClippedOutline(FT_Outline &outline, qint64 originX, qint64 originY,
                                      const QSize &picture, qint64 &left, qint64 &top, bool &whole);
};

CardFont::CardFont(std::unique_ptr<Loaded> loaded) : loaded(std::move(loaded))
{}
CardFont::CardFont(CardFont &&) noexcept = default;
CardFont &CardFont::operator=(CardFont &&) noexcept = default;
CardFont::~CardFont() = default;

InputResult<CardFont> CardFont::load(const QString &path, int pixelSize)
{
    if (pixelSize <= 0)
        return CardProblem::NotAFont;
    InputResult<std::shared_ptr<const FontFile>> file = FontFile::open(path);
    if (!file)
        return file.failure();
    return fromFile(std::move(*file), pixelSize);
}

InputResult<CardFont> CardFont::fromFile(std::shared_ptr<const FontFile> file, int pixelSize)
{
    if (pixelSize <= 0 || !file || file->size() <= 0)
        return CardProblem::NotAFont;
    auto loaded = std::make_unique<Loaded>(std::move(file));

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return CardProblem::OutOfMemory;
    loaded->library.reset(library);

    FT_Open_Args args{};
    if (const unsigned char *bytes = loaded->source.file->heldBytes()) {
        // FreeType reads a face in memory in place, without a call or a copy per read.
        args.flags = FT_OPEN_MEMORY;
        args.memory_base = bytes;
        args.memory_size = static_cast<FT_Long>(loaded->source.file->size());
    } else {
        args.flags = FT_OPEN_STREAM;
        args.stream = &loaded->source.stream;
    }
    FT_Face ftFace = nullptr;
    const FT_Error opened = FT_Open_Face(library, &args, 0, &ftFace);
    if (loaded->source.broken)
        return CardProblem::Unreadable;
    if (opened != 0)
        return CardProblem::NotAFont;
    loaded->face.reset(ftFace);
    if (FT_Set_Pixel_Sizes(ftFace, 0, static_cast<FT_UInt>(pixelSize)) != 0)
        return CardProblem::NotAFont;

    const FT_Size_Metrics &metrics = ftFace->size->metrics;
    loaded->pixelSize = pixelSize;
    loaded->ascent = static_cast<int>(roundToPixels(metrics.ascender));
    const qint64 bboxTop =
        FT_IS_SCALABLE(ftFace) ? FT_MulFix(ftFace->bbox.yMax, metrics.y_scale) : 0;
    const qint64 bboxBottom =
        FT_IS_SCALABLE(ftFace) ? -FT_MulFix(ftFace->bbox.yMin, metrics.y_scale) : 0;
    // A damaged font's glyphs may overshoot its own bounding box: allow an em.
    loaded->inkAbove = static_cast<int>(std::clamp<qint64>(
        std::max<qint64>(roundToPixels(bboxTop), loaded->ascent) + pixelSize, 0, 1 << 20));
    loaded->inkBelow = static_cast<int>(std::clamp<qint64>(
        std::max<qint64>(roundToPixels(bboxBottom), -roundToPixels(metrics.descender)) + pixelSize,
        0, 1 << 20));
    return CardFont(std::move(loaded));
}

std::shared_ptr<const FontFile> CardFont::file() const
{
    return loaded->source.file;
}

bool CardFont::intact() const
{
    return !loaded->source.broken && loaded->source.file->unchanged();
}

bool CardFont::reachesPicture(int y, int pictureHeight) const
{
    const qint64 baseline = qint64(y) + loaded->ascent;
    return baseline - loaded->inkAbove < pictureHeight && baseline + loaded->inkBelow >= 0;
}

qint64 CardFont::rowsDrawn(int x, int y, const QString &line, int pictureWidth)
{
    if (line.isEmpty())
        return 0;
    const qint64 baseline = qint64(y) + loaded->ascent;
    // On fewer rows reachesPicture would skip the line.
    qint64 rows = std::max<qint64>(0, baseline - loaded->inkAbove + 1);
    // As drawLine lays the line out and stops.
    const qint64 rightmostPen = qint64(pictureWidth) + 2 * qint64(loaded->pixelSize);
    FT_Face face = loaded->face.get();
    for (const PlacedGlyph &glyph : layOutLine(face, line, (rightmostPen - x) * 64)) {
        if (x + roundToPixels(glyph.x) > rightmostPen)
            break;
        const qint64 originY = baseline - roundToPixels(glyph.y);
        if (FT_Load_Glyph(face, glyph.glyph, FT_LOAD_NO_HINTING) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_BBox box; // 26.6, y up from the glyph origin
            FT_Outline_Get_CBox(&slot->outline, &box);
            rows = std::max<qint64>(rows, originY - (qint64(box.yMin) >> 6));
        } else if (slot->format == FT_GLYPH_FORMAT_BITMAP) {
            rows = std::max<qint64>(rows, originY - slot->bitmap_top + qint64(slot->bitmap.rows));
        }
    }
    return rows;
}

// Rasterises only the part of an outline that lands on the picture: a damaged font's glyph can
// span tens of thousands of pixels, and a whole bitmap of it would cost a gigabyte.
CoverageMask CardFont::Loaded::renderClippedOutline(FT_Outline &outline, qint64 originX,
                                                    qint64 originY, const QSize &picture,
                                                    qint64 &left, qint64 &top, bool &whole)
{
    const CoverageMask nothing{nullptr, 0, 0, 0};
    FT_BBox box; // 26.6, y up from the glyph origin
    FT_Outline_Get_CBox(&outline, &box);
    const qint64 wholeLeft = originX + (qint64(box.xMin) >> 6);
    const qint64 wholeTop = originY - ((qint64(box.yMax) + 63) >> 6);
    const qint64 wholeRight = originX + ((qint64(box.xMax) + 63) >> 6);
    const qint64 wholeBottom = originY - (qint64(box.yMin) >> 6);
    // An outline with no area has no ink wherever it lands.
    whole = wholeLeft >= wholeRight || wholeTop >= wholeBottom ||
            (wholeLeft >= 0 && wholeTop >= 0 && wholeRight <= picture.width() &&
             wholeBottom <= picture.height());
    left = std::max<qint64>(0, wholeLeft);
    top = std::max<qint64>(0, wholeTop);
    const qint64 right = std::min<qint64>(picture.width(), wholeRight);
    const qint64 bottom = std::min<qint64>(picture.height(), wholeBottom);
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
    if (FT_Outline_Get_Bitmap(library.get(), &outline, &target) != 0) {
        whole = false;
        return nothing;
    }
    return {clippedCoverage.data(), width, rows, width};
}

CoverageMask CardFont::Loaded::renderGlyph(unsigned int glyph, qint64 originX, qint64 originY,
                                           const QSize &picture, qint64 &left, qint64 &top,
                                           bool &whole)
{
    const CoverageMask nothing{nullptr, 0, 0, 0};
    whole = false;
    if (FT_Load_Glyph(face.get(), glyph, FT_LOAD_NO_HINTING) != 0)
        return nothing;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE)
        return renderClippedOutline(slot->outline, originX, originY, picture, left, top, whole);
    // Anything else comes out the same wherever it lands: blending clips it.
    whole = true;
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

// A glyph drawn before, whole, is drawn from its mask again wherever it lies whole on the
// picture; anywhere else it is rendered again, clipped, as the first time would have.
CoverageMask CardFont::Loaded::glyphMask(unsigned int glyph, qint64 originX, qint64 originY,
                                         const QSize &picture, qint64 &left, qint64 &top)
{
    if (const std::optional<CoverageMask> kept =
            masks.find(glyph, originX, originY, picture, left, top))
        return *kept;
    bool whole = false;
    const CoverageMask mask = renderGlyph(glyph, originX, originY, picture, left, top, whole);
    if (whole)
        masks.keep(glyph, mask, left - originX, top - originY);
    return mask;
}

QRect CardFont::drawLine(QImage &card, int x, int y, const QString &line, QRgb color)
{
    return drawLine(card, x, y, line, color, card.rect());
}

QRect CardFont::drawLine(QImage &card, int x, int y, const QString &line, QRgb color,
                         const QRect &clip)
{
    QRect inked;
    if (line.isEmpty() || !reachesPicture(y, card.height()))
        return inked;
    const qint64 baseline = qint64(y) + loaded->ascent;
    // Past this pen position nothing can reach the picture any more.
    const qint64 rightmostPen = qint64(card.width()) + 2 * qint64(loaded->pixelSize);

    const std::vector<PlacedGlyph> glyphs =
        layOutLine(loaded->face.get(), line, (rightmostPen - x) * 64);
    for (const PlacedGlyph &glyph : glyphs) {
        const qint64 originX = x + roundToPixels(glyph.x);
        const qint64 originY = baseline - roundToPixels(glyph.y);
        if (originX > rightmostPen)
            return inked;
        qint64 left = 0;
        qint64 top = 0;
        const CoverageMask mask =
            loaded->glyphMask(glyph.glyph, originX, originY, card.size(), left, top);
        if (mask.topRow)
            inked |= blendCoverage(card, left, top, mask, color, clip);
    }
    return inked;
}
