// SPDX-License-Identifier: MIT
// Font bytes through loading, shaping and drawing. The input's last bytes choose the pixel size
// (1 to 500), a picture from 1 x 1 pixels, the pen position (at or beyond every edge) and the
// text; the bytes before them are the font file.

#include "fuzz/scratchfile.h"
#include "rendering/text/cardfont.h"
#include "rendering/text/fontfile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

QString consumeText(FuzzedDataProvider &provider)
{
    QString text;
    const int length = provider.ConsumeIntegralInRange(0, 40);
    for (int i = 0; i < length; ++i) {
        // Mostly printable ASCII, which small fonts cover; sometimes any UTF-16 code unit,
        // lone surrogates included.
        const auto kind = provider.ConsumeIntegral<std::uint8_t>();
        if (kind < 192)
            text += QChar(0x20 + kind % 95);
        else
            text += QChar(provider.ConsumeIntegral<char16_t>());
    }
    // Long enough to make the shaper extend its visible part.
    if (provider.ConsumeBool())
        text = text.repeated(32);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static ScratchFile fontFile;
    FuzzedDataProvider provider(data, size);
    const int pixelSize = provider.ConsumeIntegralInRange(1, 500);
    const int width = provider.ConsumeIntegralInRange(1, 96);
    const int height = provider.ConsumeIntegralInRange(1, 96);
    const int x = provider.ConsumeIntegralInRange(-2 * pixelSize - 8, width + 8);
    const int y = provider.ConsumeIntegralInRange(-3 * pixelSize - 8, height + 8);
    const QString text = consumeText(provider);
    const std::vector<std::uint8_t> font = provider.ConsumeRemainingBytes<std::uint8_t>();
    if (!fontFile.write(font.data(), font.size()))
        return 0;

    std::optional<CardFont> cardFont = CardFont::load(fontFile.path(), pixelSize);
    if (!cardFont)
        return 0;
    QImage picture(width, height, QImage::Format_RGB888);
    picture.fill(Qt::white);
    cardFont->drawLine(picture, x, y, text, qRgb(0, 0, 255));
    if (picture.size() != QSize(width, height))
        __builtin_trap();

    // A list's font: the same bytes held in memory, drawing once afresh and once from the glyph
    // masks it kept, must draw what the font read as it draws drew.
    const std::shared_ptr<const FontFile> held = cardFont->file()->heldInMemory();
    if (!held || !cardFont->intact())
        return 0;
    std::optional<CardFont> inMemory = CardFont::fromFile(held, pixelSize);
    if (!inMemory)
        __builtin_trap();
    for (int pass = 0; pass < 2; ++pass) {
        QImage again(width, height, QImage::Format_RGB888);
        again.fill(Qt::white);
        inMemory->drawLine(again, x, y, text, qRgb(0, 0, 255));
        if (again != picture)
            __builtin_trap();
    }
    return 0;
}
