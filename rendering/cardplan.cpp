// SPDX-License-Identifier: MIT
#include "rendering/cardplan.h"

#include "rendering/cardcolors.h"
#include "rendering/inputfile.h"
#include "rendering/picture/jpegdecoder.h"
#include "rendering/picture/pictureformat.h"
#include "rendering/picture/pngrows.h"

#include <optional>

namespace {

CardFailure failed(CardInput input, CardProblem problem)
{
    return {input, problem};
}

// The rows of a JPEG, or of a PNG whose card Qt's reader would make from its samples alone; null,
// with the picture where it was, for any other picture, which is made whole.
InputResult<std::unique_ptr<PictureRows>> startRows(QIODevice &picture, bool *orientationTagged)
{
    const qint64 start = picture.pos();
    const QByteArray format = pictureFormatOf(picture.peek(29));
    if (format == "png") {
        std::unique_ptr<PngRows> png = PngRows::start(picture, QImage::Format_RGB888);
        if (!png && !picture.seek(start))
            return CardProblem::Unreadable;
        return std::unique_ptr<PictureRows>(std::move(png));
    }
    if (format != "jpeg")
        return std::unique_ptr<PictureRows>();
    InputResult<JpegRows> jpeg = JpegRows::start(picture, orientationTagged, QImage::Format_RGB888);
    if (!jpeg)
        return jpeg.failure();
    return std::unique_ptr<PictureRows>(std::make_unique<JpegRows>(std::move(*jpeg)));
}

} // namespace

BackgroundPixels CardPlan::pixels() const
{
    // A preview is scaled from the decoder's own 32-bit pixels; any other card is RGB888, and a
    // JPEG decodes straight to it.
    return output == CardOutput::Preview ? BackgroundPixels::AsDecoded : BackgroundPixels::Rgb888;
}

CardResult<CardPlan> prepareCard(const CardRequest &request, FontCache &fonts)
{
    if (const std::optional<CardProblem> problem = pathProblem(request.contentPath))
        return failed(CardInput::Content, *problem);
    if (const std::optional<CardProblem> problem = pathProblem(request.backgroundPath))
        return failed(CardInput::Background, *problem);
    if (const std::optional<CardProblem> problem = pathProblem(request.fontPath))
        return failed(CardInput::Font, *problem);
    const std::optional<QRgb> color = cardColor(request.colorName);
    if (!color)
        return failed(CardInput::Color, CardProblem::UnknownColor);

    InputResult<std::unique_ptr<QFile>> content = openInputFile(request.contentPath);
    if (!content)
        return failed(CardInput::Content, content.failure());
    const InputResult<CardFont *> font = fonts.font(request.fontPath, request.pixelSize);
    if (!font)
        return failed(CardInput::Font, font.failure());
    InputResult<std::unique_ptr<QFile>> picture = openInputFile(request.backgroundPath);
    if (!picture)
        return failed(CardInput::Background, picture.failure());
    CardPlan plan{std::move(*content), std::move(*picture),     *font,   *color,
                  request.output,      request.contentEncoding, nullptr, false};
    if (request.output != CardOutput::Jpeg)
        return plan;
    InputResult<std::unique_ptr<PictureRows>> rows =
        startRows(*plan.picture, &plan.orientationTagged);
    if (!rows)
        return failed(CardInput::Background, rows.failure());
    plan.rows = std::move(*rows);
    return plan;
}
