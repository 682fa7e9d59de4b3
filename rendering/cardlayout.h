// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>

// Where a card's lines go and how large they are, in pixels. A line's origin is the top left of
// its line box, measured from the picture's top left.

// The text size of every card, in the window and on the command line alike.
constexpr int cardTextPixelSize = 35;

// The first line, the greeting.
constexpr QPoint greetingOrigin{180, 30};

// The lines between the first and the last, each a step below the one before.
constexpr QPoint firstBodyOrigin{220, 80};
constexpr int bodyLineStep = 40;

// The last line, the closing, starts where the greeting does, this far below the last body line;
// with no body line, as far below where one line above the first body line would be.
constexpr int closingGap = 50;
