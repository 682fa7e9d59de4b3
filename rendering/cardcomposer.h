#pragma once

#include "cardfailure.h"
#include "cardnotice.h"
#include "fontcache.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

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

// Composes a card as composeCard does, together with its preview: made before the card is
// converted to RGB888, the preview needs no full-size 32-bit copy of the card.
CardResult<CardAndPreview> composeCardAndPreview(const QString &contentPath,
                                                 const QString &backgroundPath,
                                                 const QString &fontPath, const QString &colorName,
                                                 int pixelSize, const PreviewMaker &makePreview,
                                                 FontCache &fonts);
