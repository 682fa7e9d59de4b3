#include "cardcomposer.h"

#include "background.h"
#include "cardcolors.h"
#include "cardfont.h"
#include "cardlines.h"
#include "filecheck.h"
#include "inkrecording.h"
#include "mappedfile.h"
#include "previewscale.h"

#include <algorithm>
#include <future>
#include <limits>
#include <system_error>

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

// Decodes the picture on another thread, or here when no thread can be started.
std::future<std::optional<QImage>> decodeAside(const MappedFile &picture)
{
    const auto decode = [&picture] {
        return decodeBackgroundCanvas(picture.data(), picture.size());
    };
    try {
        return std::async(std::launch::async, decode);
    } catch (const std::system_error &) {
        std::promise<std::optional<QImage>> decoded;
        decoded.set_value(decode());
        return decoded.get_future();
    }
}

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

// Hands the lines that can reach a picture `height` pixels high to `paint`, with their origins,
// in the order of cardLineOrigins; stops when `paint` returns false, and returns false then.
// `lines` was sampled keeping linesThatCanShow(font, height) lines.
template <typename Paint>
bool forEachVisibleLine(const CardFont &font, const MappedFile &content,
                        const CardLineSample &lines, int height, Paint paint)
{
    // Past the lines kept, none can reach the picture, the closing line included.
    const std::size_t count = lines.more ? std::numeric_limits<std::size_t>::max() : lines.count;
    enum class Drawn { Yes, Unreachable, Stopped };
    const auto draw = [&](QPoint origin, LineSpan line) {
        // Lines that cannot reach the picture are not even decoded.
        if (!font.reachesPicture(origin.y(), height))
            return Drawn::Unreachable;
        return paint(origin, decodeCardLine(content.data(), line)) ? Drawn::Yes : Drawn::Stopped;
    };
    const auto kept = [&](std::size_t index) {
        return index < lines.first.size() ? lines.first[index] : LineSpan{0, 0};
    };
    if (draw(lineOrigin(0, count), kept(0)) == Drawn::Stopped)
        return false;
    // Once a body line cannot reach the picture none after it can.
    for (std::size_t index = 1; index + 1 < count; ++index) {
        const Drawn drawn = draw(lineOrigin(index, count), kept(index));
        if (drawn == Drawn::Stopped)
            return false;
        if (drawn == Drawn::Unreachable)
            break;
    }
    if (lines.more)
        return true;
    // A single line greets and closes the card alike.
    if (count == 1)
        return draw(lineOrigin(1, 2), lines.last) != Drawn::Stopped;
    return draw(lineOrigin(count - 1, count), lines.last) != Drawn::Stopped;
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

    // Decoding the picture takes longest, and only blending the text needs its pixels: it
    // decodes on another thread while the content is split, the font loaded and the text laid
    // out for the size the picture's header declares.
    const std::optional<MappedFile> picture = MappedFile::open(backgroundPath);
    if (!picture)
        return std::nullopt;
    const QSize declared = declaredBackgroundSize(picture->data(), picture->size());
    std::future<std::optional<QImage>> decoding = decodeAside(*picture);

    const std::optional<MappedFile> content = MappedFile::open(contentPath);
    if (!content)
        return std::nullopt;
    std::optional<CardFont> font = CardFont::load(fontPath, pixelSize);
    if (!font)
        return std::nullopt;
    const auto sample = [&](int height) {
        return sampleCardLines(content->data(), content->size(), linesThatCanShow(*font, height));
    };

    CardLineSample lines;
    InkRecording ink;
    bool recorded = false;
    if (declared.isValid() &&
        qint64(declared.width()) * declared.height() <= largestBackgroundPixels) {
        lines = sample(declared.height());
        recorded = forEachVisibleLine(
            *font, *content, lines, declared.height(), [&](QPoint origin, const QString &line) {
                return font->recordLine(ink, declared, origin.x(), origin.y(), line);
            });
    }
    std::optional<QImage> card = decoding.get();
    if (!card)
        return std::nullopt;
    if (recorded && card->size() == declared) {
        ink.blendInto(*card, *color);
        return card;
    }
    if (card->height() != declared.height() || lines.count == 0)
        lines = sample(card->height());
    forEachVisibleLine(*font, *content, lines, card->height(),
                       [&](QPoint origin, const QString &line) {
                           font->drawLine(*card, origin.x(), origin.y(), line, *color);
                           return true;
                       });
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
