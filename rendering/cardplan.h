// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/cardfailure.h"
#include "rendering/picture/background.h"
#include "rendering/picture/picturerows.h"
#include "rendering/text/cardfont.h"
#include "rendering/text/fontcache.h"

#include <QByteArray>
#include <QFile>
#include <QRgb>
#include <QString>

#include <memory>
#include <optional>

// What a card is made for, which decides how its background is read.
enum class CardOutput
{
    Preview, // the window's card, with a preview made from it before it turns RGB888
    Image,   // a whole card in RGB888: a PNG or any file but a JPEG, the background of a list
    Jpeg,    // a JPEG file, made a band at a time where the background allows it
};

// One card asked for: its five inputs and what it is made for.
struct CardRequest
{
    QString contentPath;
    QString backgroundPath;
    QString fontPath;
    QString colorName;
    int pixelSize = 0;
    CardOutput output = CardOutput::Image;
    std::optional<QByteArray> contentEncoding = std::nullopt; // nothing: as the content says
};

// A card's inputs checked and opened, each once, with how its background is to be read: whole, or
// a band at a time from rows whose header is read. Nothing of the content and none of the
// picture's pixels are read yet. Either finisher takes it: the whole card (composeNoticedCard,
// composeCardAndPreview, readCardSources) or StreamedCard.
struct CardPlan
{
    std::unique_ptr<QFile> content;
    std::unique_ptr<QFile> picture; // at its start, unless the rows read it
    CardFont *font;                 // held by the font cache it came from
    QRgb color;
    CardOutput output;
    std::optional<QByteArray> contentEncoding; // as the request names it
    // The background's rows in RGB888, started: the card is made a band at a time. Null when it
    // is made whole. They read the picture, so go first.
    std::unique_ptr<PictureRows> rows;
    bool orientationTagged = false; // as the rows' header says; a whole decode tells it anew

    bool bandAtATime() const { return rows != nullptr; }

    // What the whole background is decoded to for this output.
    BackgroundPixels pixels() const;
};

// Checks the three paths (no file is opened when one fails) and the colour name, opens the
// content, loads the font through `fonts`, opens the background and, for a JPEG file whose
// background a program's own decoder reads row by row, starts its rows. The failure says which
// input could not be used and why.
CardResult<CardPlan> prepareCard(const CardRequest &request, FontCache &fonts);
