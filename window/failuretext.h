// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/cardfailure.h"
#include "rendering/cardnotice.h"

#include <QString>

// What the window says about a card that could not be made: the field, what it holds (`given`),
// and what is wrong with it, in one sentence.
QString failureText(const CardFailure &failure, const QString &given);

// What the window says about a card that was made but is worth a word.
QString noticeText(CardNotice notice);
