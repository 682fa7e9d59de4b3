// SPDX-License-Identifier: MIT
#pragma once

#include "cli/commandline.h"

#include <QTextStream>

// Makes the card `options` describe, or one per recipient, and writes them. Returns the exit
// status: 0 when every card was written, 1 otherwise, with the reasons on `errors`.
int runRender(const RenderOptions &options, QTextStream &out, QTextStream &errors);
