// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/cardnotice.h"
#include "rendering/cardplan.h"
#include "rendering/support/cardfailure.h"
#include "rendering/text/cardfont.h"
#include "rendering/text/cardlines.h"
#include "rendering/text/fontcache.h"

#include <QIODevice>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The lines of `content` that a card drawn in `font` on a picture `height` pixels high can show,
// read no further than needed, in `encoding` when one is named; the reason why not when reading
// fails or a line runs on too long.
InputResult<CardLines> readShownCardLines(QIODevice &content, const CardFont &font, int height,
                                          const std::optional<QByteArray> &encoding = std::nullopt);

// A line of the card and the top left of its line box.
struct PlacedLine
{
    QPoint origin;
    const QByteArray *line; // in the lines it was placed from
    bool listed;            // whether drawCardLines lists its text
};

// Where drawCardLines draws `lines` on a picture `height` pixels high: the lines that can reach
// it, top down.
std::vector<PlacedLine> placeCardLines(const CardLines &lines, const CardFont &font, int height);

// What drawCardLines drew: the text of each line that reaches the card, and a rectangle per line
// that changed any pixel, holding every pixel it changed.
struct DrawnLines
{
    QStringList text;
    std::vector<QRect> ink;
};

// How many top rows of a picture of `size` drawCardLines needs to draw `lines` there exactly as on
// the whole picture; at least one, at most its height.
int rowsDrawn(const CardLines &lines, CardFont &font, const QSize &size);

// Draws `lines`, read by readShownCardLines for this font and this picture's height, onto `card`
// (RGB888 or RGB32) in `color`, exactly where and how composeCard draws a content file's lines,
// and gives the text of the lines that reach the card, in order, each once, with where each
// line's ink lies.
DrawnLines drawCardLines(QImage &card, const CardLines &lines, CardFont &font, QRgb color);

// A card drawn on a background shared by many, with the only parts where it differs from it.
struct CardOnBackground
{
    QImage image;
    std::vector<QRect> ink; // as drawCardLines gives it
};

// Whether `card` can be drawn on where it lies, as a picture of `like`'s size and layout that
// nothing else holds. One still shared, as a writer that failed can leave it, is copied first; with
// no memory for that it is left empty.
bool drawableInPlace(QImage &card, const QImage &like);

// Makes `card` a card drawn on `background`, an RGB888 picture that decodeBackground gave,
// converted, with `lines` from readShownCardLines: the same pixels composeCard makes from the same
// files. The background stays as it is, so that one decoded picture serves many cards, on many
// threads. `card` is empty or an earlier card of the same background, whose memory is used again.
// Whether the font stayed intact while drawing is for the caller to ask.
std::optional<CardProblem> composeOnBackground(CardOnBackground &card, const QImage &background,
                                               const CardLines &lines, CardFont &font, QRgb color);

// What one card is made from: every input checked, read and decoded, in the order composition
// takes them.
struct CardSources
{
    QImage background; // as decodeBackground gives it: RGB32 or RGB888, text not yet drawn
    CardLines lines;   // the lines that can show on it
    CardFont *font;    // held by the font cache it came from
    QRgb color;
    bool orientationTagged; // the picture has an orientation tag, not applied
};

// Decodes the background of `plan` whole, once, in the pixels its output wants, then reads the
// content's lines that can show on it. The failure says which input could not be used and why.
CardResult<CardSources> readCardSources(CardPlan plan);

// What the maker of a card from `sources` should know about it, in the order the inputs are read.
std::vector<CardNotice> cardNotices(const CardSources &sources);

// The same, for content read in `encoding` and a picture that carries an orientation tag or not.
std::vector<CardNotice> cardNotices(const TextEncoding &encoding, bool orientationTagged);

// Composes a card: the background picture as RGB888 with every line of the content file drawn on
// it in the font at `pixelSize` and in the named colour. The failure says which input could not
// be used and why; when a path is not an existing regular file no file is opened. `fonts` keeps
// the font for the next composition.
CardResult<QImage> composeCard(const QString &contentPath, const QString &backgroundPath,
                               const QString &fontPath, const QString &colorName, int pixelSize,
                               FontCache &fonts);

// The same with a font cache of its own, which reads the font afresh.
CardResult<QImage> composeCard(const QString &contentPath, const QString &backgroundPath,
                               const QString &fontPath, const QString &colorName, int pixelSize);

// A card, and what its maker should know about it.
struct NoticedCard
{
    QImage card; // as composeCard returns it
    std::vector<CardNotice> notices;
};

// The whole card of `plan`, as composeCard makes it, with its notices.
CardResult<NoticedCard> composeNoticedCard(CardPlan plan);

// A card, its preview, the text drawn on it, and what its maker should know about it.
struct CardAndPreview
{
    QImage card;      // as composeCard returns it
    QImage preview;   // what the preview maker made of it
    QStringList text; // the lines that reach the card, in order, each once
    std::vector<CardNotice> notices;
};

// Makes a preview from the card before its conversion to RGB888: the card in RGB32 or RGB888.
using PreviewMaker = std::function<QImage(const QImage &card)>;

// The whole card of `plan` as composeNoticedCard makes it, together with its preview: made before
// the card is converted to RGB888, the preview needs no full-size 32-bit copy of the card.
CardResult<CardAndPreview> composeCardAndPreview(CardPlan plan, const PreviewMaker &makePreview);
