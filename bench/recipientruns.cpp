// SPDX-License-Identifier: MIT
#include "bench/recipientruns.h"

#include "bench/disksync.h"
#include "bench/peakmemory.h"
#include "cli/rendercommand.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <iostream>

#include <ctime>
#include <sched.h>

const char *const recipientListFlag = "--time-recipient-list";

namespace {

// Keeps the calling thread, and the threads it starts, on one core while it lives.
class OnOneCore
{
public:
    OnOneCore()
    {
        // The destructor puts `before` back only if this call filled it.
        saved = ::sched_getaffinity(0, sizeof before, &before) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        // Takes the lowest core the thread may already use: where only cores 4 to 7 are allowed,
        // that is core 4, while asking for core 0 would fail.
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &before)) {
                CPU_SET(cpu, &one);
                break;
            }
        pinned = saved && ::sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OnOneCore()
    {
        if (saved)
            ::sched_setaffinity(0, sizeof before, &before);
    }
    OnOneCore(const OnOneCore &) = delete;
    OnOneCore &operator=(const OnOneCore &) = delete;

    bool pinned = false;

private:
    cpu_set_t before;
    bool saved = false;
};

// Processor time summed over all threads of the process, so on several cores it can grow faster
// than the wall clock.
double processSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

} // namespace

std::optional<ListRun> makeList(const QString &program, const ListJob &job, const QString &folder)
{
    QDir cards(QFileInfo(job.output).path());
    // This removes the whole folder that holds the output pattern, so nothing else may be kept
    // there. A folder that does not exist yet counts as removed.
    if (!cards.removeRecursively() || !syncFileSystem(folder))
        return std::nullopt;
    const std::optional<QVector<qint64>> numbers =
        measureInChild(program,
                       {QString::fromLatin1(recipientListFlag),
                        job.oneCore ? QStringLiteral("one") : QStringLiteral("all"), job.content,
                        job.background, job.font, job.recipients, job.output},
                       folder);
    // The cards of a long list take the better part of a gigabyte; their discards are done here,
    // not during the next figure.
    cards.removeRecursively();
    syncFileSystem(folder);
    // The count matches what timeRecipientList prints, and a list without names would divide by
    // zero below.
    if (!numbers || numbers->size() != 3 || job.names <= 0)
        return std::nullopt;
    // For 100 names, 5000000000 ns become 5 s, or 0.05 s per card.
    return ListRun{double(numbers->at(0)) / 1e9 / job.names,
                   double(numbers->at(1)) / 1e9 / job.names, numbers->at(2)};
}

int timeRecipientList(const QStringList &arguments)
{
    // The six arguments come in the order makeList passes them after the flag; change both
    // together.
    if (arguments.size() != 6)
        return 2;
    const bool oneCore = arguments[0] == QLatin1String("one");
    RenderOptions list;
    list.content = arguments[1];
    list.background = arguments[2];
    list.font = arguments[3];
    list.recipients = arguments[4];
    list.output = arguments[5];
    // Declared out here so that the pin lasts until the function returns. It is set before the
    // render because threads started later inherit it.
    std::optional<OnOneCore> core;
    if (oneCore && !core.emplace().pinned) {
        std::cerr << "could not keep to one core\n";
        return 1;
    }
    // Takes the render's own text, since standard output may carry nothing but the three numbers.
    QString discarded;
    QTextStream out(&discarded);
    // The peak of making the list, not of starting the process.
    resetPeakMemory();
    QElapsedTimer clock;
    clock.start();
    const double processStart = processSeconds();
    if (runRender(list, out, out) != 0)
        return 1;
    const double processorSeconds = processSeconds() - processStart;
    const double seconds = oneCore ? processorSeconds : clock.nsecsElapsed() / 1e9;
    const std::optional<ResidentMemory> memory = residentMemory();
    if (!memory)
        return 1;
    // Whole nanoseconds, because measureInChild accepts integers only; makeList reads the three by
    // position.
    std::cout << qint64(seconds * 1e9) << ' ' << qint64(processorSeconds * 1e9) << ' '
              << memory->peakKiB << '\n';
    return 0;
}
