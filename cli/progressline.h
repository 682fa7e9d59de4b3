// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The progress bar of a card list, one terminal line: done/total, cards per second and the time
// left at that pace, e.g. "[#######.............]  350/1000  41.2 cards/s  0:16 left". It fits
// a terminal `columns` wide without reaching its last column, where the cursor would wrap: the bar
// narrows, then goes, then the line is cut.
QString progressLine(int done, int total, double seconds, int columns);

// How a card list ended.
struct ListSummary
{
    int total = 0; // cards of the list, or of its shard
    int written = 0;
    int skipped = 0; // their files were there already
    int failed = 0;
    double seconds = 0;
    int stopSignal = 0; // the signal that stopped the list early, or 0
};

// The line that ends a card list: how many cards were written, in how long and how fast, how
// many were skipped or failed, and what stopped it before the end.
QString summaryLine(const ListSummary &summary);
