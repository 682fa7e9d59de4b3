// SPDX-License-Identifier: MIT
#include "cli/jobcount.h"

#include "rendering/support/systemprocess.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <vector>

namespace {

// The number a /proc or /sys file starts with, or the one after `key` in it.
std::optional<qint64> numberIn(const QString &path, const QByteArray &key = QByteArray())
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.read(1 << 16);
    int from = 0;
    if (!key.isEmpty()) {
        from = text.indexOf(key);
        if (from < 0)
            return std::nullopt;
        from += key.size();
    }
    const int end = text.indexOf('\n', from);
    QByteArray value = text.mid(from, end < 0 ? -1 : end - from).trimmed();
    const qint64 scale = value.endsWith(" kB") ? 1024 : 1;
    if (scale != 1)
        value.chop(3);
    bool ok = false;
    const qint64 number = value.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(number * scale) : std::nullopt;
}

// A cgroup of this process, the folder of its own files, as /proc/self/cgroup names them: in
// cgroup v2's hierarchy, and in the hierarchy of v1's memory controller.
struct Cgroup
{
    QString root; // the hierarchy's own folder, the last one above the cgroup
    QString folder;
    QString limitFile;
    QString usageFile;
};

std::vector<Cgroup> cgroupsOf(const MemorySources &sources)
{
    std::vector<Cgroup> groups;
    QFile file(sources.proc + QStringLiteral("/self/cgroup"));
    if (!file.open(QIODevice::ReadOnly))
        return groups;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // hierarchy-ID:controllers:path
        const QList<QByteArray> parts = line.split(':');
        if (parts.size() < 3)
            continue;
        const QString path = QString::fromUtf8(line.mid(parts[0].size() + parts[1].size() + 2));
        if (parts[0] == "0" && parts[1].isEmpty()) {
            groups.push_back({sources.cgroups, sources.cgroups + path, QStringLiteral("memory.max"),
                              QStringLiteral("memory.current")});
        } else if (parts[1].split(',').contains("memory")) {
            const QString root = sources.cgroups + QStringLiteral("/memory");
            groups.push_back({root, root + path, QStringLiteral("memory.limit_in_bytes"),
                              QStringLiteral("memory.usage_in_bytes")});
        }
    }
    return groups;
}

std::optional<qint64> least(std::optional<qint64> a, std::optional<qint64> b)
{
    if (a && b)
        return std::min(*a, *b);
    return a ? a : b;
}

} // namespace

int usableCores()
{
    const int count = coresAllowed();
    return count > 0 ? count : std::max(QThread::idealThreadCount(), 1);
}

MemoryRoom memoryRoom(const MemorySources &sources)
{
    MemoryRoom room;
    room.resident = least(numberIn(sources.proc + QStringLiteral("/meminfo"), "MemAvailable:"),
                          physicalMemoryAvailable());
    // v2's "max" reads as no number: no limit; v1 says no limit with a number near 2^63. A limit
    // may stand on any cgroup above this one too.
    for (const Cgroup &group : cgroupsOf(sources)) {
        for (QString folder = QDir::cleanPath(group.folder); folder.startsWith(group.root);
             folder = folder.left(folder.lastIndexOf(QLatin1Char('/')))) {
            const std::optional<qint64> limit =
                numberIn(folder + QLatin1Char('/') + group.limitFile);
            const std::optional<qint64> used =
                numberIn(folder + QLatin1Char('/') + group.usageFile);
            if (limit && used)
                room.resident = least(room.resident, std::max<qint64>(*limit - *used, 0));
        }
    }
    room.addressSpace =
        limitedMemoryLeft(numberIn(sources.proc + QStringLiteral("/self/status"), "VmSize:"));
    return room;
}

int defaultJobs(qint64 cardBytes, const MemoryRoom &room)
{
    int jobs = 2 * usableCores();
    // A card in flight holds its own copy of the background, the JPEG blocks of the card and
    // what drawing its text takes: about three times the card, with some slack.
    constexpr qint64 slack = qint64(16) << 20;
    const qint64 resident = 3 * cardBytes + slack;
    if (room.resident)
        jobs = int(std::min<qint64>(jobs, *room.resident / resident));
    // Each thread also reserves its stack and an arena of the allocator's in the address space.
    constexpr qint64 threadReserve = qint64(72) << 20;
    if (room.addressSpace)
        jobs = int(std::min<qint64>(jobs, *room.addressSpace / (resident + threadReserve)));
    return std::max(jobs, 1);
}
