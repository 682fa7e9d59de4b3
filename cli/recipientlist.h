// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// One name of a recipient list and the line of the file it stands on, counted from 1.
struct Recipient
{
    QString name;
    int line;
};

// The names of a recipient list: UTF-8 (a byte-order mark skipped, malformed sequences read as
// U+FFFD), one name a line, lines split at LF, CR LF and lone CR. Spaces around a name are
// dropped and lines left empty skipped.
std::vector<Recipient> readRecipients(const QByteArray &list);
