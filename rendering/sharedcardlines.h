// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/cardcomposer.h"
#include "rendering/support/cardfailure.h"
#include "rendering/text/cardlines.h"

#include <QImage>
#include <QRect>
#include <QRgb>

#include <optional>
#include <vector>

class CardFont;

// A list's background with the lines every card shares drawn onto it once, made before the cards
// and read by every thread. A card then draws only its own lines, and the shared ones again only
// where its own ink lies, giving the pixels composeOnBackground gives on the bare background.
class SharedCardLines
{
public:
    // Draws onto a copy of `background` (RGB888) the lines of `lines`, as placeCardLines places
    // them, whose place in that order `shared` marks. Nothing when memory runs short.
    static std::optional<SharedCardLines> draw(const QImage &background, const CardLines &lines,
                                               const std::vector<bool> &shared, CardFont &font,
                                               QRgb color);

    // The background with the shared lines.
    const QImage &picture() const { return withShared; }

    // Makes `card` the card of `lines`, a recipient's lines of the same content, on `background`,
    // the picture draw() was given: `card` is empty or an earlier card made here, and its ink
    // says where it differs from picture(). A card whose shared lines are not those drawn here is
    // drawn whole, its ink the whole card.
    std::optional<CardProblem> compose(CardOnBackground &card, const QImage &background,
                                       const CardLines &lines, CardFont &font, QRgb color) const;

private:
    QImage withShared;
    std::vector<bool> shared;      // by place, as placeCardLines gives them
    std::vector<QByteArray> bytes; // each shared line's bytes, empty for the others
    std::vector<QString> texts;    // and its text
    std::vector<QRect> sharedInk;  // each shared line's ink, empty for the others
};
