// SPDX-License-Identifier: MIT
#include "bench/peakmemory.h"

#include <QFile>
#include <QProcess>

namespace {

// The colon is part of the match, so a name finds its own field and not a longer one that begins
// the same way. Nothing when no such line holds a number.
std::optional<qint64> statusField(const QByteArray &status, const QByteArray &name)
{
    for (const QByteArray &line : status.split('\n')) {
        if (!line.startsWith(name + ':'))
            continue;
        // "VmHWM:	  123456 kB"
        bool ok = false;
        // For the line above, mid drops "VmHWM:", simplified leaves "123456 kB" and the first word
        // gives 123456. The unit is dropped unread.
        const qint64 kib =
            line.mid(name.size() + 1).simplified().split(' ').value(0).toLongLong(&ok);
        if (ok)
            return kib;
    }
    return std::nullopt;
}

} // namespace

std::optional<ResidentMemory> residentMemory()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray status = file.readAll();
    const std::optional<qint64> current = statusField(status, "VmRSS");
    const std::optional<qint64> peak = statusField(status, "VmHWM");
    const std::optional<qint64> addressPeak = statusField(status, "VmPeak");
    if (!current || !peak || !addressPeak)
        return std::nullopt;
    return ResidentMemory{*current, *peak, *addressPeak};
}

bool resetPeakMemory()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

std::optional<QVector<qint64>> measureInChild(const QString &program, const QStringList &arguments,
                                              const QString &workingDirectory)
{
    QProcess child;
    // The child's messages go straight to this process's standard error, apart from the numbers
    // parsed below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setWorkingDirectory(workingDirectory);
    child.start(program, arguments);
    // Waits at most five minutes. A program that never started also ends here, since waiting for
    // it returns false.
    if (!child.waitForFinished(300'000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return std::nullopt;
    QVector<qint64> numbers;
    // Simplifying drops the final newline, so "1 2 3\n" gives three words. Empty output gives one
    // empty word, which fails to parse.
    for (const QByteArray &word : child.readAllStandardOutput().simplified().split(' ')) {
        bool ok = false;
        numbers << word.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    return numbers;
}
