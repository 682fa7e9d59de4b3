// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/text/cardlines.h"

#include <QString>
#include <QStringList>

// The content's lines for one recipient: each column's placeholder replaced by its value in
// `fields`, {n} by `number`, and {{ and }} by single braces. Values hold no line breaks, so the
// lines stay the lines they were.
CardLines personalLines(CardLines lines, const QStringList &columns, const QStringList &fields,
                        qint64 number);

// The keys of the placeholders in the lines of the content that can show that are neither {n}
// nor one of `columns`, each once.
QStringList unknownPlaceholders(const CardLines &lines, const QStringList &columns);

// Whether any line of the content that can show holds a placeholder of `columns` or {n}.
bool isPersonal(const CardLines &lines, const QStringList &columns);
