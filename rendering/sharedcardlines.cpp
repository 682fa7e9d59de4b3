// SPDX-License-Identifier: MIT
#include "rendering/sharedcardlines.h"

#include "rendering/support/hugepageimage.h"
#include "rendering/text/cardfont.h"

#include <cstring>

namespace {

// Keeps one background with the shared lines already inked, and turns it into finished cards by
// repainting only small rectangles. The drawing step places the lines, inks the marked ones into a
// copy and records their bytes, text and ink; composing reads those records without changing them.
// The records and the marks share one index, a line's place in the order placeCardLines gives. A
// card's ink list links one composition to the next: outside it the card equals the shared
// picture, so undoing it is a few row copies.
constexpr int pixelBytes = 3;

// Both pictures must have the same size and three bytes a pixel, and the rectangle must lie inside
// them. With left 10 and width 4, bytes 30 to 41 of each row are copied.
void copyRect(QImage &to, const QImage &from, const QRect &rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        std::memcpy(to.scanLine(y) + rect.left() * pixelBytes,
                    from.constScanLine(y) + rect.left() * pixelBytes,
                    std::size_t(rect.width()) * pixelBytes);
}

// `rects` merged until no two overlap, so that a line drawn once into each changes a pixel once.
std::vector<QRect> disjoint(std::vector<QRect> rects)
{
    // A union can reach a rectangle already passed over, so the search restarts after each merge.
    // Spans 0-9, 20-29 and 5-24 on the same rows first give 0-24 and 20-29, then 0-29. Each merge
    // removes one entry, so the loop ends.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < rects.size() && !merged; ++j)
                if (rects[i].intersects(rects[j])) {
                    rects[i] |= rects[j];
                    rects.erase(rects.begin() + std::ptrdiff_t(j));
                    merged = true;
                }
    }
    return rects;
}

// A copy of `picture` in memory of its own, with its resolution and text.
QImage copied(const QImage &picture)
{
    // The single memcpy below needs rows of equal length in both pictures, so a different stride
    // gives a null image, just as failed memory does.
    QImage copy = hugePageImage(picture.width(), picture.height(), picture.format());
    if (copy.isNull() || copy.bytesPerLine() != picture.bytesPerLine())
        return QImage();
    std::memcpy(const_cast<uchar *>(copy.constBits()), picture.constBits(),
                std::size_t(picture.sizeInBytes()));
    copyPictureMetadata(picture, copy);
    return copy;
}

} // namespace

std::optional<SharedCardLines> SharedCardLines::draw(const QImage &background,
                                                     const CardLines &lines,
                                                     const std::vector<bool> &shared,
                                                     CardFont &font, QRgb color)
{
    if (background.format() != QImage::Format_RGB888)
        return std::nullopt;
    SharedCardLines drawn;
    drawn.withShared = copied(background);
    if (drawn.withShared.isNull())
        return std::nullopt;
    drawn.shared = shared;
    const std::vector<PlacedLine> placed = placeCardLines(lines, font, background.height());
    // Places without a mark count as not shared and surplus marks are dropped, so every placed
    // line has one.
    drawn.shared.resize(placed.size(), false);
    for (std::size_t index = 0; index < placed.size(); ++index) {
        const bool same = drawn.shared[index];
        drawn.bytes.push_back(same ? *placed[index].line : QByteArray());
        drawn.texts.push_back(same ? decodeCardLine(*placed[index].line) : QString());
        drawn.sharedInk.push_back(same ? font.drawLine(drawn.withShared, placed[index].origin.x(),
                                                       placed[index].origin.y(), drawn.texts.back(),
                                                       color)
                                       : QRect());
    }
    return drawn;
}

std::optional<CardProblem> SharedCardLines::compose(CardOnBackground &card,
                                                    const QImage &background,
                                                    const CardLines &lines, CardFont &font,
                                                    QRgb color) const
{
    QImage &image = card.image;
    if (!drawableInPlace(image, withShared)) {
        // The old card goes first, so that two are never held at once.
        image = QImage();
        image = copied(withShared);
        if (image.isNull())
            return CardProblem::OutOfMemory;
        card.ink.clear();
    }
    // Undoes the previous card; a fresh copy has no ink and skips this.
    for (const QRect &rect : card.ink)
        copyRect(image, withShared, rect);

    const std::vector<PlacedLine> placed = placeCardLines(lines, font, image.height());
    // The counts are compared first, which keeps the index inside the recorded vectors.
    bool sameShared = placed.size() == shared.size();
    for (std::size_t index = 0; sameShared && index < placed.size(); ++index)
        sameShared = !shared[index] || *placed[index].line == bytes[index];
    if (!sameShared) {
        copyRect(image, background, image.rect());
        drawCardLines(image, lines, font, color);
        card.ink = {image.rect()};
        return std::nullopt;
    }

    // Where the card's own lines may ink, measured first: there the background is laid bare and
    // every line that reaches it drawn again in order, so that where lines overlap the later one
    // still covers the earlier.
    std::vector<QString> own(placed.size());
    std::vector<QRect> ownInk;
    for (std::size_t index = 0; index < placed.size(); ++index) {
        if (shared[index])
            continue;
        own[index] = decodeCardLine(*placed[index].line);
        // The empty clip makes this a measurement: the ink is returned and no pixel changes.
        const QRect ink = font.drawLine(image, placed[index].origin.x(), placed[index].origin.y(),
                                        own[index], color, QRect());
        if (!ink.isEmpty())
            ownInk.push_back(ink);
    }
    card.ink = disjoint(std::move(ownInk));
    for (const QRect &rect : card.ink)
        copyRect(image, background, rect);
    // Lines form the outer loop, so each rectangle receives them in placing order. A shared line
    // inking rows 100-139 beside own ink in rows 130-169 is redrawn only from row 130.
    for (std::size_t index = 0; index < placed.size(); ++index) {
        const QPoint origin = placed[index].origin;
        for (const QRect &rect : card.ink) {
            if (!shared[index])
                font.drawLine(image, origin.x(), origin.y(), own[index], color, rect);
            else if (sharedInk[index].intersects(rect))
                font.drawLine(image, origin.x(), origin.y(), texts[index], color, rect);
        }
    }
    return std::nullopt;
}
