// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/output/cardpdf.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

// A card as a page: its JPEG file and its size in pixels.
struct CardPage
{
    QByteArray jpeg;
    QSize pixels;
};

// The pages of a list's PDF, handed in by the threads that make the cards in whatever order they
// finish and added to the PDF in the list's order as soon as every card before them is in. A
// thread whose card is more than `ahead` cards past the next one to add waits for it, so that
// only a few pages are ever held. The cards' indices must be handed in from 0 without a gap.
class OrderedPages
{
public:
    OrderedPages(CardPdf &pdf, double dotsPerInch, std::size_t ahead);

    // The card at `index` as a page, or nothing for a card that failed, whose page is left out.
    void put(std::size_t index, std::optional<CardPage> page);

    // Why a page could not be added, after which none are; empty while all were.
    QString error() const;

private:
    // Adds the pages that are ready, in order, with `lock` held but while adding them.
    void addReady(std::unique_lock<std::mutex> &lock);
    // Ends the adding: no page is added after.
    void fail(const QString &why);

    CardPdf &pdf;
    const double dotsPerInch;
    const std::size_t ahead;
    mutable std::mutex mutex;
    std::condition_variable added;
    std::size_t next = 0;
    std::map<std::size_t, std::optional<CardPage>> waiting;
    bool adding = false;  // a thread is adding the pages that are ready
    std::size_t held = 0; // threads waiting for their turn to hand a page in
    QString failure;
};
