// SPDX-License-Identifier: MIT
#pragma once

#include "cli/cardbatch.h"
#include "cli/cardfilenames.h"
#include "cli/listinput.h"
#include "cli/recipientlist.h"
#include "rendering/cardnotice.h"
#include "rendering/output/cardwriter.h"
#include "rendering/support/cardfailure.h"

#include <QString>

// One line for stderr, starting with the program's name, saying which input of a card could not
// be used and why. `path` is the file the input came from (the colour name for a colour).
QString failureLine(const QString &path, CardProblem problem);

// Why a card could not be written, without its path; empty when it was written.
QString writeFailureReason(const CardWriteResult &result);

// The same for a card that could not be written to `path`; empty when it was written.
QString writeFailureLine(const QString &path, const CardWriteResult &result);

// The line for a card of a list that could not be made; empty for one written or skipped.
QString outcomeLine(const CardOutcome &outcome);

// The line naming a card of a list whose page was left out of the list's PDF, and why.
QString pageLeftOutLine(const CardOutcome &outcome);

// Why a card of a list could not be made, without its path; empty for one written or skipped.
QString outcomeReason(const CardOutcome &outcome);

// The line for a recipient list at `listPath` that cannot be used: where and what is wrong.
QString listProblemLine(const QString &listPath, const ListProblem &problem);

// The line for a recipient list larger than `limit`, naming what sets it.
QString tooLargeListLine(const QString &listPath, const ListLimit &limit);

// The line for placeholders in `where` (the content's path, or --output's pattern) that name no
// column of a list of `columns`.
QString unknownPlaceholderLine(const QString &where, const QStringList &unknown,
                               const QStringList &columns);

// The line for two recipients of the list at `listPath` whose cards would share a file.
QString sharedPathLine(const QString &listPath, const SharedCardPath &shared);

// The line for the folder of a list's cards that could not be made or opened.
QString folderFailureLine(const QString &folder, int systemError);

// The input a notice is about.
CardInput noticeInput(const CardNotice &notice);

// The line for stderr about a card made from `path` that is worth a notice.
QString noticeLine(const QString &path, const CardNotice &notice);

// The notice for a text file at `path`, content or a list, read in `encoding`.
QString encodingNoticeLine(const QString &path, const TextEncoding &encoding);
