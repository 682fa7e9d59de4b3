// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/text/cardlines.h"

#include <QString>
#include <QStringList>

// The content's lines for one recipient: each column's placeholder replaced by its value in
// `fields` and {n} by `number`, in the bytes of the content's own encoding. Values hold no line
// breaks, so the lines stay the lines they were.
CardLines personalLines(CardLines lines, const QStringList &columns, const QStringList &fields,
                        qint64 number);

// Whether any line of the content that can show holds a placeholder of `columns` or {n}.
bool isPersonal(const CardLines &lines, const QStringList &columns);
