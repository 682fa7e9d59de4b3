// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/picture/openpicture.h"
#include "rendering/support/cardfailure.h"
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

// A card's inputs checked and opened, each once, with its background's decoder picked and its
// header read: none of the content and none of the picture's pixels are read yet. Either finisher
// takes it: the whole card (composeNoticedCard, composeCardAndPreview, readCardSources) or, made
// a band at a time, StreamedCard.
struct CardPlan
{
    std::unique_ptr<QFile> content;
    std::unique_ptr<QFile> picture; // read by `background`
    CardFont *font;                 // held by the font cache it came from
    QRgb color;
    CardOutput output;
    std::optional<QByteArray> contentEncoding; // as the request names it
    // Goes before the file it reads.
    OpenedPicture background; // in RGB32 for the window's preview, else in RGB888

    // Whether the card is made a band at a time: a JPEG file of a background read row by row.
    bool bandAtATime() const { return output == CardOutput::Jpeg && background.rows(); }
};

// Checks the three paths (no file is opened when one fails) and the colour name, opens the
// content, loads the font through `fonts`, and opens the background through openPictureRows. The
// failure says which input could not be used and why.
CardResult<CardPlan> prepareCard(const CardRequest &request, FontCache &fonts);
