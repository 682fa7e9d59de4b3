// SPDX-License-Identifier: MIT
#include "rendering/cardplan.h"

#include "rendering/cardcolors.h"
#include "rendering/support/inputfile.h"

#include <optional>

namespace {

CardFailure failed(CardInput input, CardProblem problem)
{
    return {input, problem};
}

} // namespace

// When several inputs are bad, only the first failure found is returned: a missing background
// together with an unknown colour gives Background with Missing, as the colour is looked up after
// the paths.
CardResult<CardPlan> prepareCard(const CardRequest &request, FontCache &fonts)
{
    if (const std::optional<CardProblem> problem = pathProblem(request.contentPath))
        return failed(CardInput::Content, *problem);
    if (const std::optional<CardProblem> problem = pathProblem(request.backgroundPath))
        return failed(CardInput::Background, *problem);
    if (const std::optional<CardProblem> problem = pathProblem(request.fontPath))
        return failed(CardInput::Font, *problem);
    // Looked up before anything is opened, so an unknown colour name costs no font load.
    const std::optional<QRgb> color = cardColor(request.colorName);
    if (!color)
        return failed(CardInput::Color, CardProblem::UnknownColor);

    // A path that passed its check can still fail to open, so each input can fail at two points.
    InputResult<std::unique_ptr<QFile>> content = openInputFile(request.contentPath);
    if (!content)
        return failed(CardInput::Content, content.failure());
    // The plan keeps this bare pointer, so `fonts` must outlive the plan.
    const InputResult<CardFont *> font = fonts.font(request.fontPath, request.pixelSize);
    if (!font)
        return failed(CardInput::Font, font.failure());
    InputResult<std::unique_ptr<QFile>> picture = openInputFile(request.backgroundPath);
    if (!picture)
        return failed(CardInput::Background, picture.failure());
    // A preview is scaled from the decoder's own 32-bit pixels; any other card is RGB888, and a
    // JPEG decodes straight to it.
    const QImage::Format format =
        request.output == CardOutput::Preview ? QImage::Format_RGB32 : QImage::Format_RGB888;
    InputResult<OpenedPicture> background = openPictureRows(**picture, format);
    if (!background)
        return failed(CardInput::Background, background.failure());
    // Values follow the member order of CardPlan. Moving `picture` hands over the pointer while
    // the QFile stays at its address, so the background opened from it can go on reading it.
    return CardPlan{std::move(*content),     std::move(*picture),   *font, *color, request.output,
                    request.contentEncoding, std::move(*background)};
}
