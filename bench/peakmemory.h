// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// Resident memory of this process, in KiB, as /proc/self/status reports it.
struct ResidentMemory
{
    qint64 currentKiB;     // VmRSS
    qint64 peakKiB;        // VmHWM
    qint64 addressPeakKiB; // VmPeak: address space asked for, touched or not
};

std::optional<ResidentMemory> residentMemory();

// Lowers the peak to the current size, so that the next peak read belongs to what runs after.
// False where the kernel does not allow it.
bool resetPeakMemory();

// Runs a child process that prints numbers on its standard output, such as its idle size and its
// peaks in KiB after each step it measures. Nothing when it failed or printed anything else.
std::optional<QVector<qint64>> measureInChild(const QString &program, const QStringList &arguments,
                                              const QString &workingDirectory);
