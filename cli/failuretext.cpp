// SPDX-License-Identifier: MIT
#include "cli/failuretext.h"

#include "rendering/cardcolors.h"
#include "rendering/picture/decodebudget.h"
#include "rendering/text/cardlines.h"

#include <QDir>

#include <cstring>

namespace {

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
    case CardWriteResult::Occupant::None:
        break;
    }
    return QStringLiteral("something");
}

QString line(const QString &path, const QString &why)
{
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
    case CardWriteResult::Outcome::Failed:
        return QStringLiteral("cannot be written: %1").arg(result.reason);
    case CardWriteResult::Outcome::NotAFile:
        return QStringLiteral("%1 stands there, not a file; it is left as it is")
            .arg(occupantName(result.occupant));
    }
    return {};
}

QString writeFailureLine(const QString &path, const CardWriteResult &result)
{
    const QString why = writeFailureReason(result);
    return why.isEmpty() ? QString() : line(path, why);
}

QString outcomeReason(const CardOutcome &outcome)
{
    if (outcome.kind != CardOutcome::Kind::Failed)
        return {};
    if (outcome.problem)
        return reason(*outcome.problem);
    return writeFailureReason(outcome.write);
}

QString outcomeLine(const CardOutcome &outcome)
{
    const QString why = outcomeReason(outcome);
    return why.isEmpty() ? QString() : line(outcome.path, why);
}

QString pageLeftOutLine(const CardOutcome &outcome)
{
    return line(outcome.path, QStringLiteral("the page of card %1 is left out: %2")
                                  .arg(outcome.row)
                                  .arg(outcomeReason(outcome)));
}

QString sharedPathLine(const QString &listPath, const SharedCardPath &shared)
{
    return line(listPath, QStringLiteral("lines %1 and %2 would both write %3")
                              .arg(shared.firstLine)
                              .arg(shared.secondLine)
                              .arg(QDir::toNativeSeparators(shared.path)));
}

QString noNamesLine(const QString &listPath)
{
    return line(listPath, QStringLiteral("no names"));
}

QString folderFailureLine(const QString &folder, int systemError)
{
    return line(folder, QStringLiteral("cannot make or open the folder: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(systemError))));
}

CardInput noticeInput(CardNotice notice)
{
    return notice == CardNotice::OrientationNotApplied ? CardInput::Background : CardInput::Content;
}

QString noticeLine(const QString &path, CardNotice notice)
{
    QString why;
    switch (notice) {
    case CardNotice::ContentReadAsUtf16:
        why = QStringLiteral("not UTF-8; read as UTF-16 after its byte-order mark");
        break;
    case CardNotice::ContentReadAsGb18030:
        why = QStringLiteral("not UTF-8; read as GB18030");
        break;
    case CardNotice::ContentNotUtf8:
        why = QStringLiteral("neither UTF-8 nor GB18030; bytes valid in neither are drawn as "
                             "U+FFFD");
        break;
    case CardNotice::OrientationNotApplied:
        why = QStringLiteral("has an orientation tag; the picture is used as stored, not turned");
        break;
    }
    return QStringLiteral("newyear-card: notice: %1: %2").arg(QDir::toNativeSeparators(path), why);
}
