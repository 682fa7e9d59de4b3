// SPDX-License-Identifier: MIT
#include "cli/cardmanifest.h"

#include "cli/failuretext.h"
#include "cli/placeholders.h"

#include <QSaveFile>

#include <algorithm>

QString csvField(const QString &value)
{
    const bool quoted = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')) ||
                        value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) ||
                        value.startsWith(QLatin1Char(' ')) || value.endsWith(QLatin1Char(' '));
    if (!quoted)
        return value;
    QString field = value;
    field.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

CardManifest::CardManifest(const QStringList &columns, const std::vector<BatchCard> &cards)
    : columns(columns), cards(cards), endings(cards.size(), Ending::NotMade)
{}

void CardManifest::record(const CardOutcome &outcome)
{
    // The cards are in the list's order, so their rows rise.
    const auto card =
        std::lower_bound(cards.begin(), cards.end(), outcome.row,
                         [](const BatchCard &card, int row) { return card.row < row; });
    if (card == cards.end() || card->row != outcome.row)
        return;
    Ending &ending = endings[std::size_t(card - cards.begin())];
    switch (outcome.kind) {
    case CardOutcome::Kind::Written:
        ending = Ending::Written;
        break;
    case CardOutcome::Kind::Skipped:
        ending = Ending::Skipped;
        break;
    case CardOutcome::Kind::Failed:
        ending = Ending::Failed;
        reasons.insert(outcome.row, outcomeReason(outcome));
        break;
    }
}

bool CardManifest::write(const QString &path, QString &error) const
{
    static const char *const words[] = {"not made", "written", "skipped", "failed"};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    const auto row = [&file](const QStringList &fields) {
        QStringList quoted;
        for (const QString &field : fields)
            quoted << csvField(field);
        file.write((quoted.join(QLatin1Char(',')) + QLatin1String("\r\n")).toUtf8());
    };
    row(QStringList{placeholder::number} + columns +
        QStringList{QStringLiteral("path"), QStringLiteral("outcome"), QStringLiteral("reason")});
    for (std::size_t index = 0; index < cards.size(); ++index) {
        const BatchCard &card = cards[index];
        row(QStringList{QString::number(card.row)} + card.fields +
            QStringList{card.path, QString::fromLatin1(words[int(endings[index])]),
                        reasons.value(card.row)});
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
