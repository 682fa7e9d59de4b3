// SPDX-License-Identifier: MIT
#include "cli/recipientlist.h"

#include "cli/listrecords.h"
#include "cli/placeholders.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Loads a recipient list and hands out its rows on demand. fromBytes settles the encoding,
// separator and column keys, then scans the text once and notes where each row with a value
// starts. at() reads a row again from that offset through the same readRecord and valuesOf, so
// both passes see the same values. keepShard thins out the offsets, while firstNumber and
// numberStep still give each row its number in the whole list.
bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

// Spaces and format characters: zero-width spaces and joiners, bidi controls, the soft hyphen.
bool isInvisible(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Format;
}

// Expects values already cleaned, so a row such as " , ," counts as empty.
bool anyValue(const QStringList &values)
{
    return std::any_of(values.begin(), values.end(),
                       [](const QString &value) { return !value.isEmpty(); });
}

} // namespace

std::optional<ListFormat> listFormatNamed(const QString &name)
{
    if (name == QLatin1String("lines"))
        return ListFormat::Lines;
    if (name == QLatin1String("csv"))
        return ListFormat::Csv;
    if (name == QLatin1String("tsv"))
        return ListFormat::Tsv;
    return std::nullopt;
}

ListFormat listFormatOf(const QString &path)
{
    // Lower-casing lets "LIST.CSV" count as CSV; only the part after the last dot is compared.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("csv"))
        return ListFormat::Csv;
    if (extension == QLatin1String("tsv"))
        return ListFormat::Tsv;
    return ListFormat::Lines;
}

QString cleanValue(QString value)
{
    // Breaks become spaces before the trimming below, so those at the ends vanish and those inside
    // still keep words apart.
    for (QChar &c : value)
        if (isLineBreak(c))
            c = QLatin1Char(' ');
    // A mark where lists were joined is not part of a name.
    value.remove(QChar(QChar::ByteOrderMark));
    value = value.normalized(QString::NormalizationForm_C).trimmed();
    // Only a value made up wholly of invisible characters is emptied; a joiner inside a name
    // stays.
    if (std::all_of(value.begin(), value.end(), isInvisible))
        return QString();
    return value;
}

std::optional<RecipientList> RecipientList::fromBytes(QByteArray bytes, ListFormat format)
{
    RecipientList list;
    // The :: is needed because the member of the same name hides the free function here.
    list.textEncoding = ::textEncoding(bytes);
    if (list.textEncoding == ContentEncoding::Utf16LittleEndian ||
        list.textEncoding == ContentEncoding::Utf16BigEndian) {
        // From here on the text is UTF-8 though textEncoding still says UTF-16; valuesOf relies on
        // this and decodes everything but GB18030 as UTF-8.
        list.text = utf16AsUtf8(bytes, list.textEncoding);
        // Releases this function's hold on the UTF-16 bytes before the scan, as only the converted
        // text is needed.
        bytes = QByteArray();
    } else {
        list.text = std::move(bytes);
    }
    list.separator = format == ListFormat::Csv ? ',' : format == ListFormat::Tsv ? '\t' : 0;

    std::vector<QByteArray> record;
    int at = 0;
    if (format == ListFormat::Lines) {
        list.columnKeys = QStringList{placeholder::name};
    } else {
        // Rows without a value before the header are passed over. `at` is left behind the header,
        // so the scan below starts with the first data row.
        while (at < list.text.size() && list.columnKeys.isEmpty()) {
            at = readRecord(list.text, at, list.separator, record);
            QStringList header = list.valuesOf(record);
            if (anyValue(header))
                list.columnKeys = std::move(header);
        }
        if (list.columnKeys.isEmpty())
            return std::nullopt;
    }
    while (at < list.text.size()) {
        const int start = at;
        at = readRecord(list.text, at, list.separator, record);
        if (anyValue(list.valuesOf(record)))
            list.starts.push_back(quint32(start));
    }
    if (list.starts.empty())
        return std::nullopt;
    list.starts.shrink_to_fit();
    // Taken before any keepShard call, so total() goes on counting the whole list.
    list.listTotal = qint64(list.starts.size());
    return list;
}

Recipient RecipientList::at(std::size_t index) const
{
    // `index` must be below size(); it is not checked.
    const int start = int(starts[index]);
    QStringList fields = valuesOf(recordAt(start));
    // Short rows are padded and long ones cut, so fields and columns match one to one: under three
    // columns "Ana,5" becomes "Ana", "5" and an empty field.
    while (fields.size() < columnKeys.size())
        fields.append(QString());
    fields.erase(fields.begin() + columnKeys.size(), fields.end());
    return {std::move(fields), firstNumber + qint64(index) * numberStep, start};
}

// Needs a `count` above 0 and an `index` from 0 to count - 1. Of ten rows, index 1 and count 3
// keep rows 1, 4 and 7, which at() numbers 2, 5 and 8. The numbering is set from these arguments
// alone, so this must be called at most once, on the full list.
void RecipientList::keepShard(int index, int count)
{
    std::vector<quint32> kept;
    kept.reserve((starts.size() + std::size_t(count) - 1) / std::size_t(count));
    for (std::size_t row = std::size_t(index); row < starts.size(); row += std::size_t(count))
        kept.push_back(starts[row]);
    starts = std::move(kept);
    firstNumber = index + 1;
    numberStep = count;
}

qint64 RecipientList::lineAt(int start) const
{
    // Counts breaks from the top of the text, those inside quoted fields included, so the cost
    // grows with `start`. CR LF is counted once, at its LF.
    qint64 line = 1;
    for (int at = 0; at < start; ++at) {
        const char c = text.at(at);
        if (c == '\n' || (c == '\r' && (at + 1 >= text.size() || text.at(at + 1) != '\n')))
            ++line;
    }
    return line;
}

std::vector<QByteArray> RecipientList::recordAt(int start) const
{
    std::vector<QByteArray> record;
    // The separator must be the one fromBytes scanned with, or the row would split differently.
    readRecord(text, start, separator, record);
    return record;
}

QStringList RecipientList::valuesOf(const std::vector<QByteArray> &record) const
{
    QStringList values;
    values.reserve(int(record.size()));
    // Any mark is dropped from a value anyway, so UTF-8 needs no codec, whose look-up by name
    // would cost more than the decoding.
    const bool gb18030 = textEncoding == ContentEncoding::Gb18030;
    for (const QByteArray &field : record)
        values.append(cleanValue(gb18030 ? decodeCardLine(field, textEncoding)
                                         : QString::fromUtf8(field.constData(), field.size())));
    return values;
}
