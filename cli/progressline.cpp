// SPDX-License-Identifier: MIT
#include "cli/progressline.h"

#include <cmath>

namespace {

constexpr int barWidth = 30;

QString minutesAndSeconds(double seconds)
{
    const auto whole = qint64(std::ceil(seconds));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString progressLine(int done, int total, double seconds)
{
    const int filled = total > 0 ? int(qint64(barWidth) * done / total) : barWidth;
    const QString bar =
        QString(filled, QLatin1Char('#')) + QString(barWidth - filled, QLatin1Char('.'));
    const int width = int(QString::number(total).size());
    QString line = QStringLiteral("[%1] %2/%3").arg(bar).arg(done, width).arg(total);
    if (done > 0 && seconds > 0) {
        const double rate = done / seconds;
        line += QStringLiteral("  %1 cards/s  %2 left")
                    .arg(rate, 0, 'f', 1)
                    .arg(minutesAndSeconds((total - done) / rate));
    }
    return line;
}

QString summaryLine(int written, int total, double seconds)
{
    QString line = QStringLiteral("newyear-card: wrote %1 of %2 cards in %3 s")
                       .arg(written)
                       .arg(total)
                       .arg(seconds, 0, 'f', 1);
    if (written > 0 && seconds > 0)
        line += QStringLiteral(", %1 cards/s").arg(written / seconds, 0, 'f', 1);
    if (written < total)
        line += QStringLiteral("; %1 failed").arg(total - written);
    return line;
}
