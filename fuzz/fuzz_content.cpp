// SPDX-License-Identifier: MIT
// Content file bytes through composeCard: line splitting, decoding and drawing with the sample
// font on a small background.

#include "fuzz/scratchfile.h"
#include "rendering/cardcomposer.h"
#include "rendering/cardlayout.h"
#include "rendering/support/inputfile.h"
#include "rendering/text/fontcache.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace {

struct Inputs
{
    ScratchFile content;
    ScratchFile background;
    QString font = QStringLiteral(SAMPLE_DATA_DIR "/fonts/font.TTF");
    FontCache fonts; // the font is read once, not for every input

    Inputs()
    {
        QImage picture(320, 240, QImage::Format_RGB888);
        picture.fill(qRgb(250, 240, 220));
        picture.save(background.path(), "PNG");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Inputs inputs;
    if (!inputs.content.write(data, size))
        return 0;
    const std::optional<QImage> card =
        composeCard(inputs.content.path(), inputs.background.path(), inputs.font,
                    QStringLiteral("red"), cardTextPixelSize, inputs.fonts);
    // The background and font are good: every content must give a card of the picture's size.
    if (!card || card->size() != QSize(320, 240)) {
        std::fprintf(stderr, "no card; background %s, font %s\n",
                     checkFilepath(inputs.background.path()) ? "present" : "gone",
                     checkFilepath(inputs.font) ? "present" : "gone");
        __builtin_trap();
    }
    return 0;
}
