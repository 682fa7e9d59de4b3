// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/text/cutline.h"

#include <QString>

// The most combining marks in a row that are shaped: Unicode's Stream-Safe Text Format holds
// that no meaningful text has more than 30 non-starters in a row.
constexpr int longestMarkRun = 30;

// Keeps the first longestMarkRun marks (non-spacing, enclosing or of a non-zero combining class)
// of every longer run. The marks of a run all stack on the character before it; shaping time
// grows with the square of the run, and a pile of millions of them would take minutes to draw
// at one spot.
CollapsedLine boundMarkRuns(const QString &line);
