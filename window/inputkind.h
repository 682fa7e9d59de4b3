// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/cardfailure.h"

#include <QString>

// Which input a file would serve as, judged by its content: a picture this program reads is a
// background, a font file is a font, and anything else is content.
CardInput inputKindOf(const QString &path);
