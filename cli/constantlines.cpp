// SPDX-License-Identifier: MIT
#include "cli/constantlines.h"

#include "cli/personalcontent.h"
#include "rendering/cardcomposer.h"
#include "rendering/text/cardfont.h"

#include <algorithm>

// Finds the lines that are the same for every card and draws them once, so that the cards can
// share the result. The font is opened at the batch's pixel size, the lines are placed, each is
// tested for placeholders, and the constant ones are drawn; a failure on the way gives nothing.
std::optional<SharedCardLines> drawConstantLines(const BatchInputs &inputs,
                                                 std::shared_ptr<const FontFile> font)
{
    InputResult<CardFont> drawing = CardFont::fromFile(std::move(font), inputs.pixelSize);
    if (!drawing)
        return std::nullopt;
    std::vector<bool> constant;
    for (const PlacedLine &placed :
         placeCardLines(inputs.lines, *drawing, inputs.background.height())) {
        // isPersonal judges a whole content, so the line is wrapped as one of a single line, both
        // its first and last.
        CardLines alone;
        alone.first = {*placed.line};
        alone.last = *placed.line;
        alone.count = 1;
        alone.encoding = inputs.lines.encoding;
        constant.push_back(!isPersonal(alone, inputs.columns));
    }
    if (std::none_of(constant.begin(), constant.end(), [](bool same) { return same; }))
        return std::nullopt;
    std::optional<SharedCardLines> shared =
        SharedCardLines::draw(inputs.background, inputs.lines, constant, *drawing, inputs.color);
    // Drawn from a font that changed meanwhile, every card would carry the holes.
    if (!drawing->intact())
        return std::nullopt;
    return shared;
}
