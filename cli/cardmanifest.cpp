// SPDX-License-Identifier: MIT
#include "cli/cardmanifest.h"

#include "cli/failuretext.h"
#include "cli/placeholders.h"

#include <QSaveFile>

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

CardManifest::CardManifest(const QStringList &columns, const CardSource &cards)
    : columns(columns), cards(cards), endings(cards.count, Ending::NotMade)
{}

void CardManifest::record(const CardOutcome &outcome)
{
    if (outcome.index >= endings.size())
        return;
    Ending &ending = endings[outcome.index];
    switch (outcome.kind) {
    case CardOutcome::Kind::Written:
        ending = Ending::Written;
        break;
    case CardOutcome::Kind::Skipped:
        ending = Ending::Skipped;
        break;
    case CardOutcome::Kind::Failed:
        ending = Ending::Failed;
        reasons.insert(outcome.index, outcomeReason(outcome));
        break;
    }
}

void CardManifest::unwriteAll(const QString &reason)
{
    for (std::size_t index = 0; index < endings.size(); ++index) {
        if (endings[index] == Ending::Written) {
            endings[index] = Ending::Failed;
            reasons.insert(index, reason);
        }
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
    const QStringList pageColumn = pages ? QStringList{QStringLiteral("page")} : QStringList();
    row(QStringList{placeholder::number} + columns + QStringList{QStringLiteral("path")} +
        pageColumn + QStringList{QStringLiteral("outcome"), QStringLiteral("reason")});
    // Pages follow the list, the cards that failed left out.
    int page = 0;
    for (std::size_t index = 0; index < cards.count; ++index) {
        const BatchCard card = cards.at(index);
        const bool written = endings[index] == Ending::Written;
        QStringList pageField;
        if (pages)
            pageField << (written ? QString::number(++page) : QString());
        row(QStringList{QString::number(card.row)} + card.fields + QStringList{card.path} +
            pageField +
            QStringList{QString::fromLatin1(words[int(endings[index])]), reasons.value(index)});
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
