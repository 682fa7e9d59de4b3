// SPDX-License-Identifier: MIT
#include "cli/cardmanifest.h"

#include "cli/failuretext.h"
#include "cli/placeholders.h"

namespace {

// What a spreadsheet takes for the start of a formula (OWASP's list for CSV injection).
bool readsAsFormula(const QString &value)
{
    if (value.isEmpty())
        return false;
    const QChar first = value.at(0);
    return first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
           first == QLatin1Char('@') || first == QLatin1Char('\t') || first == QLatin1Char('\r');
}

// Rows are gathered into blocks of this many bytes before they are written.
constexpr int writeBlock = 1 << 16;

} // namespace

// The apostrophe goes on before the CSV quoting, so both can apply to one value: with
// FormulaValues::Quoted, =1,2 becomes '=1,2 and then "'=1,2".
QString csvField(const QString &value, FormulaValues formulas)
{
    const QString text = formulas == FormulaValues::Quoted && readsAsFormula(value)
                             ? QLatin1Char('\'') + value
                             : value;
    // Spaces at either end are legal unquoted, but some readers trim them.
    const bool quoted = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                        text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
                        text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '));
    if (!quoted)
        return text;
    QString field = text;
    // Inner quotes are doubled before the outer pair is added, or the outer pair would be doubled
    // too: a"b becomes "a""b".
    field.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

// Every card starts as NotMade, so one that is never settled, as after a stop, still gets a row
// that says so.
CardManifest::CardManifest(const QStringList &columns, const CardSource &cards,
                           FormulaValues formulas)
    : columns(columns), cards(cards), formulas(formulas), endings(cards.count, Ending::NotMade)
{}

// The order matters: write() puts the first of these before the list's columns and the rest after
// them.
QStringList CardManifest::ownColumns(bool pages)
{
    QStringList own{placeholder::number, QStringLiteral("path")};
    if (pages)
        own << QStringLiteral("page");
    return own << QStringLiteral("outcome") << QStringLiteral("reason");
}

std::optional<QString> CardManifest::collidingColumn(const QStringList &columns, bool pages)
{
    const QStringList own = ownColumns(pages);
    for (const QString &column : columns)
        if (own.contains(column))
            return column;
    return std::nullopt;
}

// Any kind but Skipped counts as Written here, so a failed card has to go through record().
void CardManifest::settle(std::size_t index, CardOutcome::Kind kind)
{
    // Each card's byte is its own, so threads settling different cards do not meet.
    if (index < endings.size())
        endings[index] = kind == CardOutcome::Kind::Skipped ? Ending::Skipped : Ending::Written;
}

// Unlike settle(), this may insert into the shared `reasons` without a lock, so calls must not
// overlap.
void CardManifest::record(const CardOutcome &outcome)
{
    if (outcome.index >= endings.size())
        return;
    if (outcome.kind != CardOutcome::Kind::Failed) {
        settle(outcome.index, outcome.kind);
        return;
    }
    endings[outcome.index] = Ending::Failed;
    reasons.insert(outcome.index, outcomeReason(outcome));
}

// Skipped, failed and unmade cards keep their endings and reasons. It goes over all endings
// without a lock, so no thread may still be settling cards.
void CardManifest::unwriteAll(const QString &reason)
{
    for (std::size_t index = 0; index < endings.size(); ++index) {
        if (endings[index] == Ending::Written) {
            endings[index] = Ending::Failed;
            reasons.insert(index, reason);
        }
    }
}

CardWriteResult CardManifest::write(const OutputFolder &folder, const QString &fileName) const
{
    // Indexed by the value of Ending, so the two must stay in the same order.
    static const char *const words[] = {"not made", "written", "skipped", "failed"};
    return writeFileIn(folder, fileName, [this](QIODevice &out, QString &) {
        QByteArray block;
        const auto row = [&](const QStringList &fields) {
            QStringList quoted;
            for (const QString &field : fields)
                quoted << csvField(field, formulas);
            block += (quoted.join(QLatin1Char(',')) + QLatin1String("\r\n")).toUtf8();
            if (block.size() >= writeBlock) {
                out.write(block);
                block.clear();
            }
        };
        // With one column, name, and pages on, the header is the number's key, name, path, page,
        // outcome, reason.
        const QStringList own = ownColumns(pages);
        row(QStringList{own.at(0)} + columns + own.mid(1));
        // Pages follow the list, the cards that failed left out.
        int page = 0;
        for (std::size_t index = 0; index < cards.count; ++index) {
            // Made anew from the source for each row, so the manifest holds no paths or fields of
            // its own.
            const BatchCard card = cards.at(index);
            const bool written = endings[index] == Ending::Written;
            QStringList pageField;
            // Only a written card advances the count: written, failed, written gives 1, an empty
            // field, 2.
            if (pages)
                pageField << (written ? QString::number(++page) : QString());
            row(QStringList{QString::number(card.row)} + card.fields + QStringList{card.path} +
                pageField +
                QStringList{QString::fromLatin1(words[int(endings[index])]), reasons.value(index)});
        }
        // The last rows, too few to fill a block.
        out.write(block);
        return true;
    });
}
