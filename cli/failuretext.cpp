// SPDX-License-Identifier: MIT
#include "cli/failuretext.h"

#include "cli/placeholders.h"
#include "rendering/cardcolors.h"
#include "rendering/picture/decodebudget.h"
#include "rendering/text/cardlines.h"

#include <QDir>

#include <cstring>

namespace {

// Turns the failures and notices of a card run into English text and prints nothing itself. The
// functions come in two layers: some return a bare reason, and others put a path in front of it
// through line() or the notice counterpart. That way the same wording serves a single card, a row
// of a list and a page left out of a PDF. An empty reason stands for nothing to report, and
// writeFailureLine() and outcomeLine() pass it on as an empty line. No state is kept between
// calls.
QString reason(CardProblem problem)
{
    switch (problem) {
    case CardProblem::Missing:
        return QStringLiteral("no such file");
    case CardProblem::Folder:
        return QStringLiteral("is a folder");
    case CardProblem::NotRegularFile:
        return QStringLiteral("not a regular file");
    case CardProblem::Unreadable:
        return QStringLiteral("cannot be read");
    case CardProblem::NotAPicture:
        return QStringLiteral("not a picture this program reads, or a damaged one");
    case CardProblem::PictureTooLarge:
        return QStringLiteral("picture too large to decode: more than %1 pixels, or more memory "
                              "or time than its card allows")
            .arg(largestBackgroundPixels);
    case CardProblem::NotAFont:
        return QStringLiteral("not a font this program reads, or a damaged one");
    case CardProblem::UnknownColor:
        return QStringLiteral("not a colour name; use %1")
            .arg(cardColorNames().join(QStringLiteral(", ")));
    case CardProblem::OutOfMemory:
        return QStringLiteral("out of memory");
    case CardProblem::LineTooLong:
        return QStringLiteral("a line longer than %1 bytes").arg(longestReadLine);
    }
    // Every case above returns and there is no default, so a compiler can warn when a value of
    // CardProblem has no text here. Such a value would give an empty reason, which outcomeLine()
    // takes for nothing to report.
    return {};
}

QString occupantName(CardWriteResult::Occupant occupant)
{
    switch (occupant) {
    case CardWriteResult::Occupant::Folder:
        return QStringLiteral("a folder");
    case CardWriteResult::Occupant::Fifo:
        return QStringLiteral("a FIFO");
    case CardWriteResult::Occupant::Device:
        return QStringLiteral("a device");
    case CardWriteResult::Occupant::Socket:
        return QStringLiteral("a socket");
    // None still needs a word, since writeFailureReason() puts the result in front of "stands
    // there, not a file".
    case CardWriteResult::Occupant::None:
        break;
    }
    return QStringLiteral("something");
}

// The wording has no subject because it follows the font's path in two places: after a colon in
// outcomeLine(), and after "the font" and the path in outcomeReason(). A change has to read well
// in both.
QString fontChangedReason()
{
    return QStringLiteral("changed or could not be read while the cards were made; the cards "
                          "drawn since are not written");
}

QString line(const QString &path, const QString &why)
{
    // Both values go into one arg() call, which fills the markers in a single pass. With chained
    // calls a path such as "50%2.png" would have its own "%2" replaced by the reason.
    return QStringLiteral("newyear-card: %1: %2").arg(QDir::toNativeSeparators(path), why);
}

} // namespace

QString failureLine(const QString &path, CardProblem problem)
{
    return line(path, reason(problem));
}

QString writeFailureReason(const CardWriteResult &result)
{
    switch (result.outcome) {
    case CardWriteResult::Outcome::Written:
        return {};
    case CardWriteResult::Outcome::UnknownFormat:
        return QStringLiteral("the extension names no format this program writes; use one of %1")
            .arg(writableCardExtensions().join(QStringLiteral(", ")));
    // `reason` is read for this outcome alone and `occupant` for NotAFile alone, so whoever builds
    // the result has to set the field that goes with its outcome.
    case CardWriteResult::Outcome::Failed:
        return QStringLiteral("cannot be written: %1").arg(result.reason);
    case CardWriteResult::Outcome::NotAFile:
        return QStringLiteral("%1 stands there, not a file; it is left as it is")
            .arg(occupantName(result.occupant));
    case CardWriteResult::Outcome::Taken:
        return QStringLiteral("another card of this run was written there, under a name the "
                              "folder's file system takes as the same; it is left as it is");
    }
    return {};
}

QString writeFailureLine(const QString &path, const CardWriteResult &result)
{
    const QString why = writeFailureReason(result);
    return why.isEmpty() ? QString() : line(path, why);
}

// The causes are tried in a fixed order: a font failure, then a problem with an input, then the
// result of the write. The write result counts only when the first two are absent.
QString outcomeReason(const CardOutcome &outcome)
{
    if (outcome.kind != CardOutcome::Kind::Failed)
        return {};
    if (outcome.fontFailed)
        return QStringLiteral("the font %1 %2")
            .arg(QDir::toNativeSeparators(outcome.path), fontChangedReason());
    if (outcome.problem)
        return reason(*outcome.problem);
    return writeFailureReason(outcome.write);
}

QString outcomeLine(const CardOutcome &outcome)
{
    // With a font failure outcome.path is the font's path, so line() already names it. Going
    // through outcomeReason() here would put the same path in the text twice.
    if (outcome.fontFailed)
        return line(outcome.path, fontChangedReason());
    const QString why = outcomeReason(outcome);
    return why.isEmpty() ? QString() : line(outcome.path, why);
}

// Expects a failed outcome: for another kind outcomeReason() is empty and the line would stop
// after "is left out:". The row goes in before the reason, so a "%1" inside the reason is not
// taken for a marker.
QString pageLeftOutLine(const CardOutcome &outcome)
{
    return line(outcome.path, QStringLiteral("the page of card %1 is left out: %2")
                                  .arg(outcome.row)
                                  .arg(outcomeReason(outcome)));
}

QString sharedPathLine(const QString &listPath, const SharedCardPath &shared)
{
    QString why = QStringLiteral("lines %1 and %2 would both write %3")
                      .arg(shared.firstLine)
                      .arg(shared.secondLine)
                      .arg(QDir::toNativeSeparators(shared.path));
    if (!shared.otherPath.isEmpty() && shared.otherPath != shared.path)
        why += QStringLiteral(", which the folder's file system does not tell from %1")
                   .arg(QDir::toNativeSeparators(shared.otherPath));
    return line(listPath, why);
}

QString listProblemLine(const QString &listPath, const ListProblem &problem)
{
    QString why;
    switch (problem.kind) {
    case ListProblem::Kind::NoNames:
        // This problem belongs to the list as a whole, so it returns at once; the other kinds
        // break out of the switch and get "line N:" in front.
        return line(listPath, QStringLiteral("no names"));
    case ListProblem::Kind::UnclosedQuote:
        why = QStringLiteral("a quoted value has no closing quote, so it would run to the end of "
                             "the list");
        break;
    case ListProblem::Kind::StrayQuote:
        why = QStringLiteral("a quote inside a value that is not quoted; write a quoted value "
                             "with each quote doubled, as \"Ann \"\"Big\"\" Lee\"");
        break;
    case ListProblem::Kind::TooManyFields:
        why = QStringLiteral("%1 values, but the header names %2 columns")
                  .arg(problem.fields)
                  .arg(problem.columns);
        break;
    case ListProblem::Kind::EmptyColumnName:
        why = QStringLiteral("column %1 of the header has no name").arg(problem.column);
        break;
    case ListProblem::Kind::DuplicateColumnName:
        why = QStringLiteral("two columns are named '%1'").arg(problem.column);
        break;
    case ListProblem::Kind::UnusableColumnName:
        // Comparing the name with placeholder::number tells the two grounds for refusal apart. Any
        // other name is reported as holding a brace without looking for one, so a new ground needs
        // a branch of its own here.
        why = problem.column == placeholder::number
                  ? QStringLiteral("a column is named 'n', but {n} is the card's number; rename it")
                  : QStringLiteral("the column name '%1' cannot be a placeholder: it holds a "
                                   "brace")
                        .arg(problem.column);
        break;
    }
    return line(listPath, QStringLiteral("line %1: %2").arg(problem.line).arg(why));
}

QString tooLargeListLine(const QString &listPath, qint64 largest)
{
    // The shift divides by 1048576 and drops the remainder: 268435456 bytes read as 256 MiB, and
    // 1572864 bytes as 1 MiB.
    return line(listPath,
                QStringLiteral("too large for a list: %1 MiB at most").arg(largest >> 20));
}

QString unknownPlaceholderLine(const QString &where, const QStringList &unknown,
                               const QStringList &columns)
{
    QStringList written;
    for (const QString &key : unknown)
        written << placeholderText(key);
    QStringList known;
    for (const QString &key : columns)
        known << placeholderText(key);
    // The card's number is not a column, so it is added separately; the message therefore has a
    // placeholder to offer even when `columns` is empty.
    known << placeholderText(placeholder::number);
    // The verb follows the count: one unknown key "names" no column, several "name" none. One
    // arg() call takes all three texts, since keys and column names may themselves hold a percent
    // sign and a digit.
    return line(where,
                QStringLiteral("%1 %2 no column of the list, whose placeholders are %3; "
                               "write {{ and }} for braces of the text")
                    .arg(written.join(QStringLiteral(", ")),
                         unknown.size() == 1 ? QStringLiteral("names") : QStringLiteral("name"),
                         known.join(QStringLiteral(", "))));
}

// `systemError` is an errno value. strerror() answers in the C locale's encoding, hence the local
// 8-bit conversion, and a later call may overwrite its buffer, so the text is copied into a
// QString at once.
QString folderFailureLine(const QString &folder, int systemError)
{
    return line(folder, QStringLiteral("cannot make or open the folder: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(systemError))));
}

// Every kind other than OrientationNotApplied counts as a notice about the content, so a new kind
// lands there unless it gets a branch.
CardInput noticeInput(const CardNotice &notice)
{
    return notice.kind == CardNotice::Kind::OrientationNotApplied ? CardInput::Background
                                                                  : CardInput::Content;
}

namespace {

// Shares its name with the public noticeLine(); the type of the second argument picks between
// them, a QString coming here and a CardNotice going to the one that looks at the kind.
QString noticeLine(const QString &path, const QString &why)
{
    return QStringLiteral("newyear-card: notice: %1: %2").arg(QDir::toNativeSeparators(path), why);
}

} // namespace

QString encodingNoticeLine(const QString &path, const TextEncoding &encoding)
{
    const QString name = QString::fromLatin1(encoding.name);
    // Starts with its own semicolon so that it can follow the encoding's name directly, and is
    // empty when nothing was replaced.
    const QString replaced =
        encoding.replaced ? QStringLiteral("; bytes not valid in it become U+FFFD") : QString();
    switch (encoding.source) {
    // No encoding was recognised, so this message is fixed: it uses neither the name nor
    // `replaced`.
    case TextEncoding::Source::Undetected:
        return noticeLine(path, QStringLiteral("neither UTF-8 nor like another encoding; bytes "
                                               "not valid UTF-8 become U+FFFD (--encoding names "
                                               "the file's encoding)"));
    case TextEncoding::Source::ByteOrderMark:
        return noticeLine(path, QStringLiteral("not UTF-8; read as %1 after its byte-order mark%2")
                                    .arg(name, replaced));
    case TextEncoding::Source::Detected:
        return noticeLine(path, QStringLiteral("not UTF-8; read as %1, the encoding it looks "
                                               "like%2 (--encoding names another)")
                                    .arg(name, replaced));
    // Both share the plain message after the switch, for example "read as windows-1252; bytes not
    // valid in it become U+FFFD".
    case TextEncoding::Source::Named:
    case TextEncoding::Source::Utf8:
        break;
    }
    return noticeLine(path, QStringLiteral("read as %1%2").arg(name, replaced));
}

QString noticeLine(const QString &path, const CardNotice &notice)
{
    if (notice.kind == CardNotice::Kind::ContentEncoding)
        return encodingNoticeLine(path, notice.encoding);
    return noticeLine(path, QStringLiteral("has an orientation tag; the picture is used as "
                                           "stored, not turned"));
}
