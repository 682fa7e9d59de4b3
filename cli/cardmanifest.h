// SPDX-License-Identifier: MIT
#pragma once

#include "cli/cardbatch.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// A field of a CSV file as RFC 4180 writes it: in double quotes, its own quotes doubled, when it
// holds a comma, a quote, a line break or spaces at either end.
QString csvField(const QString &value);

// Which card of a list went where and how it ended, kept while the cards are made and written
// once at the end, so that each card can be mailed to its recipient. Holds a byte per card and the
// reasons of those that failed.
class CardManifest
{
public:
    // `cards` are the ones this run makes, in the list's order.
    CardManifest(const QStringList &columns, const CardSource &cards);

    // How the card at `outcome.index` of the cards ended.
    void record(const CardOutcome &outcome);

    // The cards are pages of one PDF: a column after the path gives each written card's page.
    void numberPages() { pages = true; }

    // The cards recorded as written were not, for `reason`: their one file could not be.
    void unwriteAll(const QString &reason);

    // Writes a header (n, the list's columns, path, outcome, reason) and a row per card to `path`,
    // replacing it only once complete. False, with the system's words in `error`, when it cannot.
    bool write(const QString &path, QString &error) const;

private:
    enum class Ending : char
    {
        NotMade, // the run stopped before the card was taken
        Written,
        Skipped,
        Failed,
    };

    const QStringList columns;
    const CardSource &cards;
    std::vector<Ending> endings;
    QHash<std::size_t, QString> reasons; // of the cards that failed, by index
    bool pages = false;
};
