// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The progress bar of a card list, one terminal line: done/total, cards per second and the time
// left at that pace, e.g. "[#######.............]  350/1000  41.2 cards/s  0:16 left".
QString progressLine(int done, int total, double seconds);

// The line that ends a card list: how many cards were written, in how long and how fast.
QString summaryLine(int written, int total, double seconds);
