// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/cardfailure.h"

#include <QString>

// Which input a file would serve as. A file named *.card, the card text's own type, is content
// whatever it starts with; any other is judged by its content: a picture this program reads is a
// background, a font file is a font, and anything else is content.
CardInput inputKindOf(const QString &path);
