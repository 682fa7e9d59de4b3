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

bool allValues(const QStringList &values)
{
    return std::none_of(values.begin(), values.end(),
                        [](const QString &value) { return value.isEmpty(); });
}

// Whether `{name}` can be written and means the column: no brace in it, and not the number's.
bool usablePlaceholder(const QString &name)
{
    return !name.contains(QLatin1Char('{')) && !name.contains(QLatin1Char('}')) &&
           name != placeholder::number;
}

ListProblem::Kind problemOf(RecordFault::Kind fault)
{
    return fault == RecordFault::Kind::UnclosedQuote ? ListProblem::Kind::UnclosedQuote
                                                     : ListProblem::Kind::StrayQuote;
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
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("csv"))
        return ListFormat::Csv;
    if (extension == QLatin1String("tsv"))
        return ListFormat::Tsv;
    return ListFormat::LinesOrTable;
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

Result<RecipientList, ListProblem>
RecipientList::fromBytes(QByteArray bytes, ListFormat format,
                         const std::optional<QByteArray> &encoding)
{
    RecipientList list;
    const std::optional<QByteArray> mark = byteOrderEncoding(bytes.left(2));
    const std::optional<QByteArray> wide =
        encoding ? (isWideEncoding(*encoding) ? encoding : std::nullopt) : mark;
    if (wide) {
        bool replaced = false;
        list.text = wideTextAsUtf8(bytes, *wide, replaced);
        bytes = QByteArray();
        using Source = TextEncoding::Source;
        list.textEncoding = {encoding ? Source::Named : Source::ByteOrderMark, *wide, replaced};
    } else {
        list.textEncoding = chooseEncoding(bytes, encoding);
        list.text = std::move(bytes);
        if (list.textEncoding.name != "UTF-8")
            list.codec = QTextCodec::codecForName(list.textEncoding.name);
    }
    int at = 0;
    if (std::optional<ListProblem> problem = list.readHeader(at, format))
        return *problem;
    if (std::optional<ListProblem> problem = list.readRows(at))
        return *problem;
    if (list.starts.empty())
        return ListProblem{};
    list.starts.shrink_to_fit();
    list.listTotal = qint64(list.starts.size());
    return list;
}

// Finds the header of a table, checks its names and sets the separator and the columns, leaving
// `at` where the rows start; for a list of lines the one column is the name.
std::optional<ListProblem> RecipientList::readHeader(int &at, ListFormat format)
{
    if (format == ListFormat::Lines) {
        columnKeys = QStringList{placeholder::name};
        return std::nullopt;
    }
    std::vector<QByteArray> record;
    RecordFault fault;
    int start = 0;
    QStringList header;
    // Blank lines before the header are not a header.
    while (at < text.size() && !anyValue(header)) {
        start = at;
        at = readRecord(text, start, format == ListFormat::Csv ? ',' : '\t', record, fault);
        header = valuesOf(record);
    }
    if (format == ListFormat::LinesOrTable) {
        if (header.size() < 2 || !allValues(header)) {
            columnKeys = QStringList{placeholder::name};
            at = 0;
            return std::nullopt;
        }
        format = ListFormat::Tsv;
    }
    if (!anyValue(header))
        return ListProblem{};

    // The delimiter is the one that splits the header most: a semicolon for a European
    // spreadsheet's CSV, a tab for its text export.
    separator = format == ListFormat::Csv ? ',' : '\t';
    int most = 0;
    for (const char candidate : {separator, ',', ';', '\t'}) {
        at = readRecord(text, start, candidate, record, fault);
        if (int(record.size()) > most) {
            most = int(record.size());
            separator = candidate;
        }
    }
    at = readRecord(text, start, separator, record, fault);
    const qint64 line = lineAt(start);
    if (fault.kind != RecordFault::Kind::None)
        return ListProblem{problemOf(fault.kind), lineAt(fault.at), {}, 0, 0};
    header = valuesOf(record);
    for (int column = 0; column < header.size(); ++column) {
        const QString &name = header.at(column);
        if (name.isEmpty())
            return ListProblem{ListProblem::Kind::EmptyColumnName, line,
                               QString::number(column + 1), 0, 0};
        if (!usablePlaceholder(name))
            return ListProblem{ListProblem::Kind::UnusableColumnName, line, name, 0, 0};
        if (header.indexOf(name) < column)
            return ListProblem{ListProblem::Kind::DuplicateColumnName, line, name, 0, 0};
    }
    columnKeys = std::move(header);
    return std::nullopt;
}

// Notes where every row with a value starts; the first row that breaks the rules is the problem.
std::optional<ListProblem> RecipientList::readRows(int at)
{
    std::vector<QByteArray> record;
    RecordFault fault;
    while (at < text.size()) {
        const int start = at;
        at = readRecord(text, at, separator, record, fault);
        if (fault.kind != RecordFault::Kind::None)
            return ListProblem{problemOf(fault.kind), lineAt(fault.at), {}, 0, 0};
        const QStringList values = valuesOf(record);
        // Empty values past the last column, as a trailing delimiter leaves, lose nothing.
        if (values.size() > columnKeys.size() && anyValue(values.mid(columnKeys.size())))
            return ListProblem{ListProblem::Kind::TooManyFields,
                               lineAt(start),
                               {},
                               int(values.size()),
                               int(columnKeys.size())};
        if (anyValue(values))
            starts.push_back(quint32(start));
    }
    return std::nullopt;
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
    RecordFault fault; // none: every row was checked when the list was read
    readRecord(text, start, separator, record, fault);
    return record;
}

QStringList RecipientList::valuesOf(const std::vector<QByteArray> &record) const
{
    QStringList values;
    values.reserve(int(record.size()));
    // Any mark is dropped from a value anyway, so UTF-8 needs no codec.
    for (const QByteArray &field : record)
        values.append(cleanValue(codec ? codec->toUnicode(field)
                                       : QString::fromUtf8(field.constData(), field.size())));
    return values;
}
