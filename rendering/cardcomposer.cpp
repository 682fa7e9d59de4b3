#include "cardcomposer.h"

#include "background.h"
#include "cardcolors.h"
#include "cardfont.h"
#include "cardlines.h"
#include "filecheck.h"
#include "keptfont.h"
#include "mappedfile.h"
#include "previewscale.h"
#include "regularfile.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int greetingX = 180;
constexpr int greetingY = 30;
constexpr int bodyX = 220;
constexpr int bodyTopY = 40;
constexpr int lineStep = 40;
constexpr int closingGap = 10;

QPoint lineOrigin(std::size_t index, std::size_t lineCount)
{
    if (index == 0)
        return {greetingX, greetingY};
    const std::size_t bodyLines = lineCount >= 2 ? lineCount - 2 : 0;
    // Origins far below any picture are clamped; nothing is drawn there anyway.
    const auto step = [](std::size_t k) {
        return int(std::min<std::size_t>(bodyTopY + lineStep * k, 1u << 30));
    };
    if (index + 1 == lineCount)
        return {greetingX, step(bodyLines + 1) + closingGap};
    return {bodyX, step(index)};
}

} // namespace

std::vector<QPoint> cardLineOrigins(std::size_t lineCount)
{
    std::vector<QPoint> origins;
    origins.reserve(lineCount + (lineCount == 1 ? 1 : 0));
    for (std::size_t index = 0; index < lineCount; ++index)
        origins.push_back(lineOrigin(index, lineCount));
    // A single line greets and closes the card alike.
    if (lineCount == 1)
        origins.push_back(lineOrigin(1, 2));
    return origins;
}

namespace {

// How many lines from the first on may be needed on a picture `height` pixels high: body lines
// only move down the card, and none past the first that cannot reach the picture is drawn.
std::size_t linesThatCanShow(const CardFont &font, int height)
{
    const std::size_t anyCount = std::numeric_limits<std::size_t>::max();
    std::size_t index = 1;
    while (font.reachesPicture(lineOrigin(index, anyCount).y(), height))
        ++index;
    return index;
}

// Draws the lines that can reach the card, in the order of cardLineOrigins. `lines` was sampled
// keeping linesThatCanShow(font, card.height()) lines.
void drawVisibleLines(CardFont &font, const MappedFile &content, const CardLineSample &lines,
                      QImage &card, QRgb color)
{
    // Past the lines kept, none can reach the picture, the closing line included.
    const std::size_t count = lines.more ? std::numeric_limits<std::size_t>::max() : lines.count;
    const auto draw = [&](QPoint origin, LineSpan line) {
        // Lines that cannot reach the picture are not even decoded.
        if (!font.reachesPicture(origin.y(), card.height()))
            return false;
        font.drawLine(card, origin.x(), origin.y(), decodeCardLine(content.data(), line), color);
        return true;
    };
    draw(lineOrigin(0, count), lines.first[0]);
    // Once a body line cannot reach the picture none after it can.
    for (std::size_t index = 1; index + 1 < count && index < lines.first.size(); ++index) {
        if (!draw(lineOrigin(index, count), lines.first[index]))
            break;
    }
    if (lines.more)
        return;
    // A single line greets and closes the card alike.
    if (count == 1)
        draw(lineOrigin(1, 2), lines.last);
    else
        draw(lineOrigin(count - 1, count), lines.last);
}

// The card with its text drawn in, still in the pixel format the background was decoded to.
std::optional<QImage> composeCanvas(const QString &contentPath, const QString &backgroundPath,
                                    const QString &fontPath, const QString &colorName,
                                    int pixelSize)
{
    if (!checkFilepath(contentPath) || !checkFilepath(backgroundPath) || !checkFilepath(fontPath))
        return std::nullopt;
    const std::optional<QRgb> color = cardColor(colorName);
    if (!color)
        return std::nullopt;

    const std::optional<MappedFile> content = MappedFile::open(contentPath);
    if (!content)
        return std::nullopt;
    CardFont *font = keptCardFont(fontPath, pixelSize);
    if (!font)
        return std::nullopt;
    // Read, not mapped: the decoder reads each byte once, and faulting a mapping in costs more.
    const std::unique_ptr<QFile> picture = openRegularFile(backgroundPath);
    if (!picture)
        return std::nullopt;
    std::optional<QImage> card = decodeBackgroundCanvas(*picture);
    if (!card)
        return std::nullopt;

    const CardLineSample lines = sampleCardLines(content->data(), content->size(),
                                                 linesThatCanShow(*font, card->height()));
    drawVisibleLines(*font, *content, lines, *card, *color);
    return card;
}

} // namespace

std::optional<QImage> composeCard(const QString &contentPath, const QString &backgroundPath,
                                  const QString &fontPath, const QString &colorName, int pixelSize)
{
    return inRgb888(composeCanvas(contentPath, backgroundPath, fontPath, colorName, pixelSize));
}

std::optional<CardAndPreview> composeCardAndPreview(const QString &contentPath,
                                                    const QString &backgroundPath,
                                                    const QString &fontPath,
                                                    const QString &colorName, int pixelSize,
                                                    const QSize &previewSize)
{
    std::optional<QImage> card =
        composeCanvas(contentPath, backgroundPath, fontPath, colorName, pixelSize);
    if (!card)
        return std::nullopt;
    QImage preview = scaledPreview(*card, previewSize);
    card = inRgb888(std::move(card));
    if (!card)
        return std::nullopt;
    return CardAndPreview{std::move(*card), std::move(preview)};
}
