#pragma once

#include "rendering/text/cardlines.h"

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// What every card of a list shares: read and decoded once.
struct BatchInputs
{
    QImage background; // RGB888, as decodeBackground gives it
    CardLines lines;   // the content's lines, read for this background and font
    QByteArray font;   // the font file's bytes
    int pixelSize = 0;
    QRgb color = 0;
    QStringList columns; // the list's placeholder keys, in the order of a card's fields
};

// One card of the list: the recipient's values and number for the content, and the file to write.
struct BatchCard
{
    QStringList fields;
    qint64 number = 0;
    QString path;
};

// How far a batch has come: cards finished, written or not, and the lines naming those that
// failed since the last report.
struct BatchProgress
{
    int finished = 0;
    int written = 0;
    QStringList failures;
};

// Composes and writes `cards` on `jobs` threads, each card on a copy of the shared background
// with the content's placeholders filled from its recipient's row, each thread with a font of
// its own from the same bytes: as many cards are in memory at once as there are threads, each with
// its JPEG blocks when the cards are JPEG files. A card
// that fails does not stop the others. `report` runs on the calling thread whenever cards have
// finished, at most every `interval` milliseconds unless a card failed, and once at the end.
// Returns the number of cards written.
int makeCards(const BatchInputs &inputs, const std::vector<BatchCard> &cards, int jobs,
              int interval, const std::function<void(const BatchProgress &)> &report);
