// SPDX-License-Identifier: MIT
// Picture bytes through composition (decoding, conversion to RGB888, drawing with the sample font),
// the preview encoder, and the card made a band at a time, which must be the whole card's bytes.

#include "fuzz/scratchfile.h"
#include "rendering/cardcomposer.h"
#include "rendering/cardlayout.h"
#include "rendering/cardplan.h"
#include "rendering/output/cardwriter.h"
#include "rendering/output/previewstream.h"
#include "rendering/picture/background.h"
#include "rendering/picture/inflatedpng.h"
#include "rendering/picture/pngchunks.h"
#include "rendering/streamedcard.h"
#include "rendering/support/inputfile.h"
#include "rendering/text/fontcache.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

struct Inputs
{
    ScratchFile content;
    ScratchFile picture;
    QString font = QStringLiteral(SAMPLE_DATA_DIR "/fonts/font.TTF");
    FontCache fonts; // the font is not what this target explores: read it once

    Inputs()
    {
        const QByteArray text("新年快乐 Happy New Year\n万事如意\n敬上");
        content.write(reinterpret_cast<const std::uint8_t *>(text.constData()),
                      std::size_t(text.size()));
        // However small, a plain PNG's image data is inflated at once, as a large one's is.
        setSmallestInflated(0);
    }
};

// The size a picture's header declares; a GIF is decoded onto its logical screen.
QSize declaredSize(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize reported = reader.size();
    // A BMP stored top row first declares a negative height.
    QSize size(reported.width(), int(std::min<qint64>(qAbs(qint64(reported.height())), INT_MAX)));
    if (bytes.size() >= 10 && (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))) {
        const auto byte = [&bytes](int index) { return int(quint8(bytes[index])); };
        size = size.expandedTo(QSize(byte(6) | byte(7) << 8, byte(8) | byte(9) << 8));
    }
    return size;
}

// The program accepts pictures of up to 200 million pixels, which take many seconds to decode
// under the sanitizers; the fuzzer's timeout is there to catch hangs, so it explores pictures of
// up to 4 million. Larger ones are the bad-input table's concern.
bool declaresMoreThanBudget(const std::uint8_t *data, std::size_t size)
{
    const QSize declared = declaredSize(QByteArray::fromRawData(
        reinterpret_cast<const char *>(data), int(std::min<std::size_t>(size, 1 << 30))));
    return declared.isValid() && qint64(declared.width()) * declared.height() > 4'000'000;
}

} // namespace

// A plain 8-bit RGB or RGBA PNG, which the program decodes itself both ways, gives the pixels Qt's
// reader gives, or fails where it fails.
void readAsQtReadsIt(const QString &path, const InputResult<QImage> &ours)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray head = file.peek(29);
    const bool plain = head.size() == 29 && head.startsWith("\x89PNG\r\n\x1a\n") &&
                       head.mid(12, 4) == "IHDR" && head[24] == 8 &&
                       (head[25] == 2 || head[25] == 6) && head[28] == 0 && plainPngChunks(file, 0);
    if (!plain)
        return;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    const QImage qt = reader.read();
    if (ours ? qt.isNull() || qt.convertToFormat(QImage::Format_RGB888) != *ours
             : !qt.isNull() && ours.failure() == CardProblem::NotAPicture)
        __builtin_trap();
}

// Decoded for the window (Qt's readers, bar JPEG and plain PNG) and for the command line
// (straight to RGB888 where it can be), a picture gives the same pixels and resolution, or fails
// alike.
void decodedAlikeBothWays(const QString &path)
{
    const auto decoded = [&path](BackgroundPixels pixels) -> InputResult<QImage> {
        InputResult<std::unique_ptr<QFile>> picture = openInputFile(path);
        if (!picture)
            return picture.failure();
        InputResult<QImage> background = decodeBackground(**picture, nullptr, pixels);
        if (!background)
            return background.failure();
        return inRgb888(std::move(*background));
    };
    const InputResult<QImage> forWindow = decoded(BackgroundPixels::AsDecoded);
    const InputResult<QImage> forCard = decoded(BackgroundPixels::Rgb888);
    if (bool(forWindow) != bool(forCard))
        __builtin_trap();
    if (forWindow &&
        (*forWindow != *forCard || forWindow->dotsPerMeterX() != forCard->dotsPerMeterX() ||
         forWindow->dotsPerMeterY() != forCard->dotsPerMeterY()))
        __builtin_trap();
    readAsQtReadsIt(path, forCard);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Inputs inputs;
    if (declaresMoreThanBudget(data, size) || !inputs.picture.write(data, size))
        return 0;
    decodedAlikeBothWays(inputs.picture.path());
    const std::optional<QImage> card =
        composeCard(inputs.content.path(), inputs.picture.path(), inputs.font,
                    QStringLiteral("red"), cardTextPixelSize, inputs.fonts);
    if (!card)
        return 0;
    if (card->format() != QImage::Format_RGB888 || card->isNull())
        __builtin_trap();
    const QByteArray preview = encodePreviewStream(*card);
    const qint64 rowBytes = (qint64(card->width()) * 3 + 3) & ~qint64(3);
    if (!preview.isEmpty() && preview.size() != 54 + rowBytes * card->height())
        __builtin_trap();

    CardResult<CardPlan> plan =
        prepareCard({inputs.content.path(), inputs.picture.path(), inputs.font,
                     QStringLiteral("red"), cardTextPixelSize, CardOutput::Jpeg},
                    inputs.fonts);
    if (!plan)
        __builtin_trap();
    if (!plan->bandAtATime())
        return 0;
    CardResult<StreamedCard> streamed = StreamedCard::start(std::move(*plan));
    if (!streamed)
        __builtin_trap();
    QByteArray whole;
    QBuffer wholeBuffer(&whole);
    wholeBuffer.open(QIODevice::WriteOnly);
    QString error;
    QByteArray banded;
    QBuffer bandedBuffer(&banded);
    bandedBuffer.open(QIODevice::WriteOnly);
    if (!writeJpeg(*card, cardJpegQuality, wholeBuffer, error) ||
        !streamed->write(cardJpegQuality, bandedBuffer, error) || banded != whole)
        __builtin_trap();
    return 0;
}
