// SPDX-License-Identifier: MIT
#pragma once

#include "cli/commandline.h"

#include <QTextStream>

// Makes the card `options` describe, or one per recipient, and writes them. Returns the exit
// status, with the reasons on `errors`: 0 when every card was written or skipped, 1 otherwise, 2
// for an output that names no format or a list the content cannot be made personal from, and
// 128 + the signal's number when SIGINT or SIGTERM stopped a list.
int runRender(const RenderOptions &options, QTextStream &out, QTextStream &errors);
