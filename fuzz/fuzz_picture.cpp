// Picture bytes through decoding, conversion to RGB888, drawing with the sample font and the
// preview encoder.

#include "background.h"
#include "cardcomposer.h"
#include "cardfont.h"
#include "previewstream.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

// The program accepts pictures of up to 200 million pixels, which take many seconds to decode
// under the sanitizers; the fuzzer's timeout is there to catch hangs, so it explores pictures of
// up to 4 million. Larger ones are the bad-input table's concern.
bool declaresMoreThanBudget(const std::uint8_t *data, std::size_t size)
{
    const QSize declared = declaredBackgroundSize(data, size);
    return declared.isValid() && qint64(declared.width()) * declared.height() > 4'000'000;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Loaded once: the font is not what this target explores.
    static std::optional<CardFont> font =
        CardFont::load(QStringLiteral(SAMPLE_DATA_DIR "/fonts/font.TTF"), 35);
    if (!font)
        __builtin_trap();

    if (declaresMoreThanBudget(data, size))
        return 0;
    std::optional<QImage> card = decodeBackground(data, size);
    if (!card)
        return 0;
    if (card->format() != QImage::Format_RGB888 || card->isNull())
        __builtin_trap();
    const std::vector<QPoint> origins = cardLineOrigins(3);
    for (const QPoint &origin : origins)
        font->drawLine(*card, origin.x(), origin.y(), QStringLiteral("新年快乐 Happy New Year"),
                       qRgb(255, 0, 0));
    const QByteArray preview = encodePreviewStream(*card);
    const qint64 rowBytes = (qint64(card->width()) * 3 + 3) & ~qint64(3);
    if (!preview.isEmpty() && preview.size() != 54 + rowBytes * card->height())
        __builtin_trap();
    return 0;
}
