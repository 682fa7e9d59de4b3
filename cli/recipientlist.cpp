// SPDX-License-Identifier: MIT
#include "cli/recipientlist.h"

#include <QRegularExpression>

std::vector<Recipient> readRecipients(const QByteArray &list)
{
    // Sized: a NUL must not end the list.
    QString text = QString::fromUtf8(list.constData(), list.size());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    std::vector<Recipient> recipients;
    for (int index = 0; index < lines.size(); ++index) {
        const QString name = lines.at(index).trimmed();
        if (!name.isEmpty())
            recipients.push_back({name, index + 1});
    }
    return recipients;
}
