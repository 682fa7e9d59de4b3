// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// The first of `candidates` that is a folder the program may write in; the last one when none is.
QString firstWritableFolder(const QStringList &candidates);

// The name the save dialog proposes: "./card.jpg", card.jpg in the working directory. Where the
// program may not write there (started from a menu in "/" or in the installed samples), card.jpg
// in the Pictures folder instead, else in the home folder: the proposal could only fail.
QString proposedCardName();
