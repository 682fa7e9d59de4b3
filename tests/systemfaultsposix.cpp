// SPDX-License-Identifier: MIT
#include "tests/systemfaults.h"

#include <QFile>

#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// Puts faults in the program's way, and measures memory, disk space and cores, through POSIX and
// Linux calls and glibc's malloc statistics. Paths are encoded by QFile::encodeName before the
// system sees them. Two of the faults outlast a single call: a small disk stays mounted until
// unmountSmallDisk, and a file size limit holds for the whole process while the callback runs.
QString missingFaultInjector(FaultInjector injector)
{
    if (injector == FaultInjector::ExclusiveOpen)
        return QStringLiteral("POSIX has no opening of a file that keeps others out of it");
    return {};
}

std::shared_ptr<void> holdExclusively(const QString &)
{
    return nullptr;
}

QString mountSmallDisk(const QString &path)
{
    if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, "size=1m") != 0)
        return QStringLiteral("mounting a small tmpfs is not allowed here");
    return {};
}

// Detaches the mount even while files on it are open; the kernel drops it once they are closed.
void unmountSmallDisk(const QString &path)
{
    ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
}

qint64 freeBytesOn(const QString &path)
{
    struct statvfs space;
    if (::statvfs(QFile::encodeName(path).constData(), &space) != 0)
        return -1;
    return qint64(space.f_bavail) * qint64(space.f_bsize);
}

bool withFileSizeLimit(qint64 limit, const std::function<void()> &run)
{
    struct rlimit before;
    if (::getrlimit(RLIMIT_FSIZE, &before) != 0)
        return false;
    // By default SIGXFSZ ends the process; ignored, it lets the write past the limit fail with
    // EFBIG instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = before;
    // Only the soft limit goes down. The hard one stays, so that an unprivileged process may raise
    // the soft one again afterwards.
    limited.rlim_cur = rlim_t(limit);
    const bool set = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    if (set)
        run();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);
    return set;
}

qint64 heldMemory()
{
    ::malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/statm");
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field is the resident size in pages: 2560 pages of 4096 bytes make 10 MiB.
    return fields.value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

qint64 heapBytesInUse()
{
    const struct mallinfo2 heap = ::mallinfo2();
    // Large blocks are mapped on their own, outside the arenas, and are counted only in hblkhd.
    return qint64(heap.uordblks + heap.hblkhd);
}

int coresOfThisProcess()
{
    cpu_set_t set;
    return ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

bool runsAsRoot()
{
    return ::geteuid() == 0;
}

bool replaceFile(const QString &from, const QString &to)
{
    // Both paths must be on one file system, or rename refuses.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool makeLink(const QString &target, const QString &path)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) ==
           0;
}

QString entryKind(const QString &path)
{
    struct stat there;
    // Any failure reads as "missing", a folder that may not be searched included.
    if (::lstat(QFile::encodeName(path).constData(), &there) != 0)
        return QStringLiteral("missing");
    if (S_ISREG(there.st_mode))
        return QStringLiteral("file");
    if (S_ISLNK(there.st_mode))
        return QStringLiteral("link");
    if (S_ISFIFO(there.st_mode))
        return QStringLiteral("fifo");
    if (S_ISDIR(there.st_mode))
        return QStringLiteral("folder");
    return QStringLiteral("other");
}

bool signalProcess(qint64 pid, int signal)
{
    return ::kill(pid_t(pid), signal) == 0;
}
