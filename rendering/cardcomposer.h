#pragma once

#include <QImage>
#include <QPoint>
#include <QString>

#include <optional>
#include <vector>

// Where each line of a card with `lineCount` lines starts: the pen's x and the ascender line's y.
// The first line greets, the last one closes, and those between are the body.
std::vector<QPoint> cardLineOrigins(std::size_t lineCount);

// Composes a card: the background picture as RGB888 with every line of the content file drawn on
// it in the font at `pixelSize` and in the named colour. Nothing when a path is not an existing
// regular file (then no file is opened), or when a file cannot be read, decoded or loaded.
std::optional<QImage> composeCard(const QString &contentPath, const QString &backgroundPath,
                                  const QString &fontPath, const QString &colorName, int pixelSize);

// A card and its preview at one size.
struct CardAndPreview
{
    QImage card;    // as composeCard returns it
    QImage preview; // scaledPreview(card, previewSize)
};

// Composes a card as composeCard does, together with its preview: scaled before the card is
// converted to RGB888, the preview needs no full-size 32-bit copy of the card.
std::optional<CardAndPreview> composeCardAndPreview(const QString &contentPath,
                                                    const QString &backgroundPath,
                                                    const QString &fontPath,
                                                    const QString &colorName, int pixelSize,
                                                    const QSize &previewSize);
