// SPDX-License-Identifier: MIT
#pragma once

#include "cli/recipientlist.h"
#include "rendering/cardfailure.h"

#include <QString>

#include <vector>

// Two lines of a recipient list, counted from 1, whose cards would both be written to `path`.
struct SharedCardPath
{
    int firstLine = 0;
    int secondLine = 0;
    QString path;
};

// A recipient's name as it may stand in a file name: '/' and control characters, NUL among them,
// become '_', and a name of only dots, "." or "..", has each dot replaced as well.
QString safeFileName(const QString &name);

// The file of every recipient's card: `pattern` with {n} as their number in the list (from 1,
// zero-padded to the list's length) and {name} as the safe form of their name, shortened where
// the file name would pass longestCardFileName() bytes. {name} and {n} may stand only in the file
// name, never in the folder, so no name can lead outside it. Fails when two recipients would write
// the same file.
Result<std::vector<QString>, SharedCardPath> cardPaths(const QString &pattern,
                                                       const std::vector<Recipient> &recipients);

// Whether {name} or {n} stand in the folder part of `pattern`.
bool namesAFolder(const QString &pattern);
