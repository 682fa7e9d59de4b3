// SPDX-License-Identifier: MIT
#pragma once

#include "cli/cardbatch.h"
#include "rendering/output/outputfolder.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// How the manifest writes a value that a spreadsheet would read as a formula (one starting with
// =, +, -, @, a tab or a carriage return).
enum class FormulaValues
{
    Quoted, // behind a ', so that it is shown as the text it is
    Raw,    // as it is, for scripts that read the file
};

// A field of a CSV file as RFC 4180 writes it: in double quotes, its own quotes doubled, when it
// holds a comma, a quote, a line break or spaces at either end; behind a ' first when `formulas`
// asks and it would read as a formula.
QString csvField(const QString &value, FormulaValues formulas = FormulaValues::Quoted);

// Which card of a list went where and how it ended, kept while the cards are made and written
// once at the end, so that each card can be mailed to its recipient. Holds a byte per card and the
// reasons of those that failed.
class CardManifest
{
public:
    // `cards` are the ones this run makes, in the list's order.
    CardManifest(const QStringList &columns, const CardSource &cards, FormulaValues formulas);

    // The manifest's own columns besides the list's, in their order; with a page column for the
    // pages of one PDF.
    static QStringList ownColumns(bool pages);

    // The first of `columns` that has the name of one of the manifest's own, which would make its
    // header ambiguous.
    static std::optional<QString> collidingColumn(const QStringList &columns, bool pages);

    // That card `index` of the cards was written or skipped. Callable from any thread, each card
    // from one.
    void settle(std::size_t index, CardOutcome::Kind kind);

    // How the card at `outcome.index` of the cards ended, with the reason when it failed.
    void record(const CardOutcome &outcome);

    // The cards are pages of one PDF: a column after the path gives each written card's page.
    void numberPages() { pages = true; }

    // The cards recorded as written were not, for `reason`: their one file could not be.
    void unwriteAll(const QString &reason);

    // Writes a header (n, the list's columns, path, page for pages, outcome, reason) and a row per
    // card as `fileName` in `folder`, as a card is written: replacing it only once complete, a
    // link there itself and never its target, and never a folder, device, FIFO or socket.
    CardWriteResult write(const OutputFolder &folder, const QString &fileName) const;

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
    const FormulaValues formulas;
    std::vector<Ending> endings;
    QHash<std::size_t, QString> reasons; // of the cards that failed, by index
    bool pages = false;
};
