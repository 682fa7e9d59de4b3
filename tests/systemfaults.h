// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QTest>

#include <functional>
#include <memory>

// What a test needs of the system to put a fault in the program's way, or to look at what the
// program left or takes, where not every system has it or each has its own way.
enum class FaultInjector
{
    Fifo,            // FIFOs in the file system
    SymbolicLink,    // symbolic links that the tests may make
    DeviceFile,      // devices in the file system, such as /dev/null
    Preload,         // a library loaded into a program before its own
    Signal,          // signals sent to another process
    ResourceLimit,   // per-process limits such as ulimit's
    ProcFiles,       // the kernel's /proc and cgroup files
    PdfTools,        // poppler's and qpdf's command-line tools, which tell what a PDF holds
    ReplacingOpen,   // a rename over a file that is open, for reading and shared
    RemovingOpen,    // a file removed while open, shared, losing its name at once
    QtPrintDialog,   // Qt's own print dialog, which a test can answer
    DisplayServer,   // a display server, X11's or Wayland's, that a session can lack
    SystemCallTrace, // strace, which shows what a program asks of the kernel
    ExclusiveOpen,   // opening a file so that no one else may open it meanwhile
};

// Why this system lacks `injector`; empty where it has it.
QString missingFaultInjector(FaultInjector injector);

// Skips the calling test function where the system lacks `injector`, with the reason.
#define SKIP_WITHOUT(injector)                                                                     \
    do {                                                                                           \
        const QString missing = missingFaultInjector(injector);                                    \
        if (!missing.isEmpty())                                                                    \
            QSKIP(qPrintable(missing));                                                            \
    } while (false)

// Mounts a file system of 1 MiB on the folder `path`, or says why it cannot; undone by
// unmountSmallDisk.
QString mountSmallDisk(const QString &path);
void unmountSmallDisk(const QString &path);

// The bytes free for this process on the file system of `path`; -1 when unknown.
qint64 freeBytesOn(const QString &path);

// Runs `run` with writes past `limit` bytes of any file refused, as a full disk refuses them;
// false where such a limit cannot be set. The fault injector ResourceLimit.
bool withFileSizeLimit(qint64 limit, const std::function<void()> &run);

// This process's resident memory, with the allocator's free memory handed back first so that
// only what is held counts.
qint64 heldMemory();

// The bytes the allocator has handed out and not had back.
qint64 heapBytesInUse();

// The cores this process may run on, as the system says; 0 where it does not.
int coresOfThisProcess();

// Whether the tests run with the rights to mount file systems.
bool runsAsRoot();

// Puts `from` in place of `to` at once, as a rename over an existing file does; false when
// refused.
bool replaceFile(const QString &from, const QString &to);

// Keeps the file `path` open, shared with no one, until the returned handle goes; null where it
// cannot. The fault injector ExclusiveOpen.
std::shared_ptr<void> holdExclusively(const QString &path);

// Makes a FIFO at `path`; false where it cannot.
bool makeFifo(const QString &path);

// Makes a symbolic link at `path` to `target`, as written; false where it cannot.
bool makeLink(const QString &target, const QString &path);

// What stands at `path`, a link not followed: "file", "link", "fifo", "folder", "other", or
// "missing".
QString entryKind(const QString &path);

// Sends `signal` to the process `pid`; false where it cannot. The fault injector Signal.
bool signalProcess(qint64 pid, int signal);
