// SPDX-License-Identifier: MIT
// Recipient list bytes in every list format: splitting, quoting, the header's checks, decoding
// in the encoding the list looks like, and every row's values.

#include "cli/placeholders.h"
#include "cli/recipientlist.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

// A list that is read must keep the promises its readers rely on.
bool keepsItsPromises(const RecipientList &list)
{
    const QStringList &columns = list.columns();
    for (int column = 0; column < columns.size(); ++column) {
        const QString &name = columns.at(column);
        if (name.isEmpty() || name == placeholder::number || name.contains(QLatin1Char('{')) ||
            name.contains(QLatin1Char('}')) || columns.indexOf(name) != column)
            return false;
    }
    if (list.size() == 0 || qint64(list.size()) != list.total())
        return false;
    for (std::size_t index = 0; index < list.size(); ++index) {
        const Recipient recipient = list.at(index);
        if (recipient.fields.size() != columns.size() || recipient.number != qint64(index) + 1 ||
            list.lineAt(recipient.start) < 1)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    for (const ListFormat format :
         {ListFormat::Lines, ListFormat::Csv, ListFormat::Tsv, ListFormat::LinesOrTable}) {
        const Result<RecipientList, ListProblem> list = RecipientList::fromBytes(bytes, format);
        if (list ? !keepsItsPromises(*list)
                 : list.failure().kind != ListProblem::Kind::NoNames && list.failure().line < 1) {
            std::fprintf(stderr, "list format %d broke a promise\n", int(format));
            __builtin_trap();
        }
    }
    return 0;
}
