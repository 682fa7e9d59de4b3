// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The command line's card per recipient, a whole list in a child process of its own, so that what
// a list does to its process (its threads, its allocator's settings) stays out of the other
// figures.

// The first argument that makes the benchmark such a child.
extern const char *const recipientListFlag;

// A list for the render command to make.
struct ListJob
{
    QString content;
    QString background;
    QString font;
    QString recipients;
    int names = 0;  // in `recipients`
    QString output; // the cards' pattern, in a folder of their own
    bool oneCore = false;
};

struct ListRun
{
    // On one core the processor time, which a loaded machine leaves as it is; on all cores the
    // wall-clock time.
    double secondsPerCard = 0;
    double processorSecondsPerCard = 0; // on any number of cores
    qint64 peakKiB = 0;                 // the child's, while it made the list
};

// Makes `job` in a child process of `program`, started in `folder`. The cards' folder is emptied
// and the disk synced before the clock starts, so that what earlier runs wrote or removed is not
// written out during this one, and emptied again afterwards. Nothing when a card was not written.
std::optional<ListRun> makeList(const QString &program, const ListJob &job, const QString &folder);

// The child: makes the list the arguments after the flag describe and prints its time in
// nanoseconds, its processor time in nanoseconds, then its peak memory in KiB. Returns the exit
// status.
int timeRecipientList(const QStringList &arguments);
