// SPDX-License-Identifier: MIT
#pragma once

#include "cli/jobcount.h"
#include "rendering/support/result.h"

#include <QByteArray>
#include <QString>

// The largest recipient list this process can hold, and what sets it.
struct ListLimit
{
    enum class By
    {
        Format,       // a list's rows are found by 32-bit offsets into its text
        Memory,       // what the cgroups and the system have left
        AddressSpace, // what RLIMIT_AS leaves
    };
    qint64 bytes = 0;
    By by = By::Format;
};

// The largest list `room` holds: while a list is read and checked it takes about three times its
// bytes (its text, where each row starts, and a hash of each card's file name), and never more
// than a list's offsets reach.
ListLimit listLimitFor(const MemoryRoom &room);

// The path that names standard input for a list, and standard output for a card.
inline const QString standardStreamPath = QStringLiteral("-");

// The bytes of the recipient list at `path`, standard input for "-", or the line saying why they
// cannot be read: a list larger than `limit` says so and names what sets it.
Result<QByteArray, QString> readListBytes(const QString &path, const ListLimit &limit);

// How the list at `path` is named in what the program says.
QString listName(const QString &path);
