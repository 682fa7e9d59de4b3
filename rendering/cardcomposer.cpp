#include "cardcomposer.h"

#include "background.h"
#include "cardcolors.h"
#include "cardfont.h"
#include "cardlines.h"
#include "filecheck.h"
#include "mappedfile.h"
#include "previewscale.h"

#include <algorithm>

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
    const std::vector<LineSpan> lines = splitCardLines(content->data(), content->size());

    std::optional<CardFont> font = CardFont::load(fontPath, pixelSize);
    if (!font)
        return std::nullopt;

    std::optional<QImage> card;
    if (const std::optional<MappedFile> picture = MappedFile::open(backgroundPath))
        card = decodeBackgroundCanvas(picture->data(), picture->size());
    if (!card)
        return std::nullopt;

    const std::size_t count = lines.size();
    // Lines that cannot reach the picture are not even decoded.
    const auto draw = [&](QPoint origin, std::size_t index) {
        if (!font->reachesPicture(origin.y(), card->height()))
            return false;
        font->drawLine(*card, origin.x(), origin.y(),
                       decodeCardLine(content->data(), lines[index]), *color);
        return true;
    };
    // In the order of cardLineOrigins. Body lines only move down the card, so once one cannot
    // reach the picture none after it can: a million lines do not cost a million origins.
    draw(lineOrigin(0, count), 0);
    for (std::size_t index = 1; index + 1 < count; ++index) {
        if (!draw(lineOrigin(index, count), index))
            break;
    }
    // A single line greets and closes the card alike.
    if (count == 1)
        draw(lineOrigin(1, 2), 0);
    else
        draw(lineOrigin(count - 1, count), count - 1);
    return card;
}

} // namespace

std::optional<QImage> composeCard(const QString &contentPath, const QString &backgroundPath,
                                  const QString &fontPath, const QString &colorName, int pixelSize)
{
    std::optional<QImage> card =
        composeCanvas(contentPath, backgroundPath, fontPath, colorName, pixelSize);
    if (!card)
        return std::nullopt;
    card->convertTo(QImage::Format_RGB888);
    if (card->isNull())
        return std::nullopt;
    return card;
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
    card->convertTo(QImage::Format_RGB888);
    if (card->isNull())
        return std::nullopt;
    return CardAndPreview{std::move(*card), std::move(preview)};
}
