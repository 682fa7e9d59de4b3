// SPDX-License-Identifier: MIT
#include "cli/progressline.h"

#include <algorithm>
#include <cmath>
#include <csignal>

namespace {

// Builds the progress bar and the closing summary of a card list as strings, from the caller's
// figures alone; printing them and ending the line is left to the caller.
constexpr int widestBar = 30;
// Narrower than this a bar shows too little to be worth its room.
constexpr int narrowestBar = 5;

QString minutesAndSeconds(double seconds)
{
    // Rounded up, so 0:00 shows only when no time is left; minutes run on past an hour, 3700
    // seconds giving 61:40.
    const auto whole = qint64(std::ceil(seconds));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "a signal";
    }
}

} // namespace

QString progressLine(int done, int total, double seconds, int columns)
{
    // Padding `done` to the digits of `total` keeps the counts from shifting as they grow.
    const int width = int(QString::number(total).size());
    QString counts = QStringLiteral("%1/%2").arg(done, width).arg(total);
    // Without a finished card or elapsed time there is no rate to divide by.
    if (done > 0 && seconds > 0) {
        const double rate = done / seconds;
        counts += QStringLiteral("  %1 cards/s  %2 left")
                      .arg(rate, 0, 'f', 1)
                      .arg(minutesAndSeconds((total - done) / rate));
    }
    const int room = columns - 1;
    // "[", "] " and the counts.
    const int barWidth = std::min(widestBar, room - 3 - int(counts.size()));
    if (barWidth < narrowestBar)
        return counts.left(std::max(room, 0));
    // Multiplied in 64 bits before dividing, and rounded down: 350 of 1000 fills 10 of 30. An
    // empty list shows a full bar instead of dividing by zero.
    const int filled = total > 0 ? int(qint64(barWidth) * done / total) : barWidth;
    const QString bar =
        QString(filled, QLatin1Char('#')) + QString(barWidth - filled, QLatin1Char('.'));
    return QStringLiteral("[%1] %2").arg(bar, counts);
}

QString summaryLine(const ListSummary &summary)
{
    QString line = QStringLiteral("newyear-card: wrote %1 of %2 cards in %3 s")
                       .arg(summary.written)
                       .arg(summary.total)
                       .arg(summary.seconds, 0, 'f', 1);
    if (summary.written > 0 && summary.seconds > 0)
        line += QStringLiteral(", %1 cards/s").arg(summary.written / summary.seconds, 0, 'f', 1);
    if (summary.skipped > 0)
        line += QStringLiteral("; %1 skipped, their files already there").arg(summary.skipped);
    if (summary.failed > 0)
        line += QStringLiteral("; %1 failed").arg(summary.failed);
    // What is left over was neither written, skipped nor failed; it is told only after a signal.
    const int untaken = summary.total - summary.written - summary.skipped - summary.failed;
    if (summary.stopSignal != 0)
        line += QStringLiteral("; stopped by %1, %2 not made")
                    .arg(QString::fromLatin1(signalName(summary.stopSignal)))
                    .arg(untaken);
    return line;
}
