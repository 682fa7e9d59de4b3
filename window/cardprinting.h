// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QPageLayout>
#include <QString>

class QPrinter;

// How a page holds `card` best: landscape for a card wider than high.
QPageLayout::Orientation cardOrientation(const QImage &card);

// Prints `card` on one page of `printer`, turned to the card's shape and scaled to fit the
// printable area with its proportions kept, centred. False, with `error` saying why, when the
// printer would not print it.
bool printCard(const QImage &card, QPrinter &printer, QString &error);
