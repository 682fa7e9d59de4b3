// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/result.h"

#include <QByteArray>
#include <QString>

// A recipient list longer than this is surely not one.
constexpr qint64 largestRecipientList = qint64(256) << 20;

// The path that names standard input for a list, and standard output for a card.
inline const QString standardStreamPath = QStringLiteral("-");

// The bytes of the recipient list at `path`, standard input for "-", or the line saying why they
// cannot be read: a list larger than largestRecipientList says so.
Result<QByteArray, QString> readListBytes(const QString &path);

// How the list at `path` is named in what the program says.
QString listName(const QString &path);
