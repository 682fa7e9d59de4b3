// SPDX-License-Identifier: MIT
#include "rendering/cardcomposer.h"

#include "rendering/cardlayout.h"
#include "rendering/picture/background.h"
#include "rendering/support/hugepageimage.h"
#include "rendering/text/cardfont.h"
#include "rendering/text/cardlines.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The top of the line box `steps` body lines below the one above the first body line.
int bodyLineTop(std::size_t steps)
{
    // Step 1 is the first body line itself, so a line's index in the content serves as its step:
    // index 3 lies two line steps below firstBodyOrigin.
    constexpr int aboveFirstBody = firstBodyOrigin.y() - bodyLineStep;
    // Origins far below any picture are clamped; nothing is drawn there anyway.
    return int(std::min<std::size_t>(aboveFirstBody + bodyLineStep * steps, 1u << 30));
}

// The first line is the greeting, the last the closing line, and those between are the body. The
// same index therefore moves with lineCount: index 3 is the closing line of four, but the third
// body line of five.
QPoint lineOrigin(std::size_t index, std::size_t lineCount)
{
    if (index == 0)
        return greetingOrigin;
    // Four lines have two body lines, so the closing line sits closingGap below the top of the
    // second. Two lines have none, and the gap counts from the step above the first body line. The
    // guard keeps the unsigned subtraction from wrapping.
    const std::size_t bodyLines = lineCount >= 2 ? lineCount - 2 : 0;
    if (index + 1 == lineCount)
        return {greetingOrigin.x(), bodyLineTop(bodyLines) + closingGap};
    return {firstBodyOrigin.x(), bodyLineTop(index)};
}

CardFailure failed(CardInput input, CardProblem problem)
{
    return {input, problem};
}

// How many lines from the first on may be needed on a picture `height` pixels high: body lines
// only move down the card, and none past the first that cannot reach the picture is drawn.
std::size_t linesThatCanShow(const CardFont &font, int height)
{
    // With the largest possible count no index tried here is the last, so lineOrigin gives body
    // positions throughout.
    const std::size_t anyCount = std::numeric_limits<std::size_t>::max();
    std::size_t index = 1;
    while (font.reachesPicture(lineOrigin(index, anyCount).y(), height))
        ++index;
    return index;
}

} // namespace

InputResult<CardLines> readShownCardLines(QIODevice &content, const CardFont &font, int height,
                                          const std::optional<QByteArray> &encoding)
{
    return readCardLines(content, linesThatCanShow(font, height), encoding);
}

// Tries the greeting, then the body lines, then the closing line. A card of one line tries that
// line in both the greeting's and the closing line's place, and `listed` is set on whichever is
// placed first, so its text is still reported when the greeting's place misses the picture.
std::vector<PlacedLine> placeCardLines(const CardLines &lines, const CardFont &font, int height)
{
    std::vector<PlacedLine> placed;
    // Past the lines kept, none can reach the picture, the closing line included.
    const std::size_t count = lines.more ? std::numeric_limits<std::size_t>::max() : lines.count;
    const auto place = [&](QPoint origin, const QByteArray &line, bool listed) {
        if (!font.reachesPicture(origin.y(), height))
            return false;
        // The entry points into `lines`, which must outlive the result and keep its lines where
        // they are.
        placed.push_back({origin, &line, listed});
        return true;
    };
    // The answer is ignored: a greeting that misses the picture says nothing about the lines below
    // it.
    place(lineOrigin(0, count), lines.first[0], true);
    // Once a body line cannot reach the picture none after it can.
    for (std::size_t index = 1; index + 1 < count && index < lines.first.size(); ++index) {
        if (!place(lineOrigin(index, count), lines.first[index], true))
            break;
    }
    // In this case count is the largest size_t and not a real number of lines, so no place for the
    // closing line could be worked out from it.
    if (lines.more)
        return placed;
    // A single line greets and closes the card alike, and is listed once.
    if (count == 1)
        place(lineOrigin(1, 2), lines.last, placed.empty());
    else
        place(lineOrigin(count - 1, count), lines.last, true);
    return placed;
}

int rowsDrawn(const CardLines &lines, CardFont &font, const QSize &size)
{
    qint64 rows = 1;
    for (const PlacedLine &placed : placeCardLines(lines, font, size.height()))
        rows = std::max(rows, font.rowsDrawn(placed.origin.x(), placed.origin.y(),
                                             decodeCardLine(*placed.line), size.width()));
    return int(std::min<qint64>(rows, size.height()));
}

DrawnLines drawCardLines(QImage &card, const CardLines &lines, CardFont &font, QRgb color)
{
    DrawnLines drawn;
    for (const PlacedLine &placed : placeCardLines(lines, font, card.height())) {
        // Lines that cannot reach the picture are not even decoded.
        const QString text = decodeCardLine(*placed.line);
        if (placed.listed)
            drawn.text << text;
        const QRect inked = font.drawLine(card, placed.origin.x(), placed.origin.y(), text, color);
        if (!inked.isEmpty())
            drawn.ink.push_back(inked);
    }
    return drawn;
}

bool drawableInPlace(QImage &card, const QImage &like)
{
    return card.size() == like.size() && card.format() == like.format() &&
           card.bytesPerLine() == like.bytesPerLine() && card.bits() != nullptr;
}

std::optional<CardProblem> composeOnBackground(CardOnBackground &card, const QImage &background,
                                               const CardLines &lines, CardFont &font, QRgb color)
{
    if (background.format() != QImage::Format_RGB888)
        return CardProblem::NotAPicture;
    QImage &image = card.image;
    if (drawableInPlace(image, background)) {
        // Only where the last card's text lay does it differ from the background; writing over
        // its memory spares the allocation and its page faults.
        const int pixelBytes = 3;
        for (const QRect &ink : card.ink)
            for (int y = ink.top(); y <= ink.bottom(); ++y)
                std::memcpy(image.scanLine(y) + ink.left() * pixelBytes,
                            background.constScanLine(y) + ink.left() * pixelBytes,
                            std::size_t(ink.width()) * pixelBytes);
    } else {
        // The old card goes first, so that two are never held at once.
        image = QImage();
        image = hugePageImage(background.width(), background.height(), background.format());
        if (image.isNull() || image.bytesPerLine() != background.bytesPerLine())
            return CardProblem::OutOfMemory;
        std::memcpy(const_cast<uchar *>(image.constBits()), background.constBits(),
                    std::size_t(background.sizeInBytes()));
        // The card is the background with its text: its resolution and metadata too.
        copyPictureMetadata(background, image);
    }
    card.ink = drawCardLines(image, lines, font, color).ink;
    return std::nullopt;
}

CardResult<CardSources> readCardSources(CardPlan plan)
{
    InputResult<QImage> background = plan.background.whole();
    if (!background)
        return failed(CardInput::Background, background.failure());

    InputResult<CardLines> lines =
        readShownCardLines(*plan.content, *plan.font, background->height(), plan.contentEncoding);
    if (!lines)
        return failed(CardInput::Content, lines.failure());
    return CardSources{std::move(*background), std::move(*lines), plan.font, plan.color,
                       plan.background.orientationTagged()};
}

std::vector<CardNotice> cardNotices(const TextEncoding &encoding, bool orientationTagged)
{
    std::vector<CardNotice> notices;
    if (worthNotice(encoding))
        notices.push_back({CardNotice::Kind::ContentEncoding, encoding});
    if (orientationTagged)
        notices.push_back({CardNotice::Kind::OrientationNotApplied, {}});
    return notices;
}

std::vector<CardNotice> cardNotices(const CardSources &sources)
{
    return cardNotices(sources.lines.encoding, sources.orientationTagged);
}

namespace {

// The card with its text drawn in, still in the pixel format the background was decoded to.
struct DrawnCard
{
    QImage card;
    QStringList text;
    std::vector<CardNotice> notices;
};

CardResult<DrawnCard> drawCard(CardPlan plan)
{
    CardResult<CardSources> sources = readCardSources(std::move(plan));
    if (!sources)
        return sources.failure();
    DrawnCard drawn{std::move(sources->background), {}, {}};
    drawn.text = drawCardLines(drawn.card, sources->lines, *sources->font, sources->color).text;
    // Old bytes or new bytes, never a card with holes.
    if (!sources->font->intact())
        return failed(CardInput::Font, CardProblem::Unreadable);
    drawn.notices = cardNotices(*sources);
    return drawn;
}

// Consumes the drawn card and hands back its picture alone, so callers must take the text and
// notices out first.
CardResult<QImage> inRgb888(CardResult<DrawnCard> drawn)
{
    if (!drawn)
        return drawn.failure();
    // Moved in so that this function keeps no second reference, which would rule out converting in
    // the same memory.
    InputResult<QImage> card = inRgb888(std::move(drawn->card));
    // A failed conversion is charged to the background, since that picture's size sets the memory
    // needed.
    if (!card)
        return failed(CardInput::Background, card.failure());
    return std::move(*card);
}

} // namespace

CardResult<NoticedCard> composeNoticedCard(CardPlan plan)
{
    CardResult<DrawnCard> drawn = drawCard(std::move(plan));
    if (!drawn)
        return drawn.failure();
    std::vector<CardNotice> notices = std::move(drawn->notices);
    CardResult<QImage> card = inRgb888(std::move(drawn));
    if (!card)
        return card.failure();
    return NoticedCard{std::move(*card), std::move(notices)};
}

CardResult<QImage> composeCard(const QString &contentPath, const QString &backgroundPath,
                               const QString &fontPath, const QString &colorName, int pixelSize,
                               FontCache &fonts)
{
    CardResult<CardPlan> plan = prepareCard(
        {contentPath, backgroundPath, fontPath, colorName, pixelSize, CardOutput::Image}, fonts);
    if (!plan)
        return plan.failure();
    CardResult<NoticedCard> card = composeNoticedCard(std::move(*plan));
    if (!card)
        return card.failure();
    return std::move(card->card);
}

CardResult<QImage> composeCard(const QString &contentPath, const QString &backgroundPath,
                               const QString &fontPath, const QString &colorName, int pixelSize)
{
    // May end with this call: the returned card holds pixels and no pointer to a font.
    FontCache fonts;
    return composeCard(contentPath, backgroundPath, fontPath, colorName, pixelSize, fonts);
}

CardResult<CardAndPreview> composeCardAndPreview(CardPlan plan, const PreviewMaker &makePreview)
{
    CardResult<DrawnCard> drawn = drawCard(std::move(plan));
    if (!drawn)
        return drawn.failure();
    QImage preview = makePreview(drawn->card);
    QStringList text = std::move(drawn->text);
    std::vector<CardNotice> notices = std::move(drawn->notices);
    CardResult<QImage> card = inRgb888(std::move(drawn));
    if (!card)
        return card.failure();
    return CardAndPreview{std::move(*card), std::move(preview), std::move(text),
                          std::move(notices)};
}
