// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/cardnotice.h"
#include "rendering/cardplan.h"
#include "rendering/support/cardfailure.h"

#include <QIODevice>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// A JPEG card of a JPEG or a plain PNG picture, decoded and encoded a band of rows at a time as it
// is written: the same bytes writeJpeg gives for the card composeNoticedCard makes, without ever
// holding the whole picture. The rows the text inks are decoded and drawn first. The rows below the
// text are decoded on a thread of their own while the ones above them are encoded.
class StreamedCard
{
public:
    // The card of `plan`, one made a band at a time, with its text drawn, the rest of the
    // picture still to be read. A failure is the one composeNoticedCard gives.
    static CardResult<StreamedCard> start(CardPlan plan);

    StreamedCard(StreamedCard &&) noexcept;
    StreamedCard &operator=(StreamedCard &&) noexcept;
    ~StreamedCard();

    const std::vector<CardNotice> &notices() const;

    // Encodes the card at `quality` into `out`, once. False when the device or the library
    // failed, with `error` set, or when the rest of the picture could not be decoded, with
    // failure() set.
    bool write(int quality, QIODevice &out, QString &error);

    // Why write() made no card, where the picture was to blame.
    std::optional<CardFailure> failure() const;

private:
    struct Parts;
    explicit StreamedCard(std::unique_ptr<Parts> parts);

    std::unique_ptr<Parts> parts;
};
