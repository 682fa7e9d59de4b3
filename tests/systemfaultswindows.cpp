// SPDX-License-Identifier: MIT
#include "tests/systemfaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <bitset>
#include <malloc.h>
#include <windows.h>

// After windows.h, which it needs.
#include <psapi.h>

namespace {

// Answers for Windows, through Win32 and C runtime calls, what a test can do to the system and
// what the process holds. Where Windows and Wine differ, a probe tries the operation in a
// temporary folder and keeps the answer in a local static, so that it runs once per process, when
// first asked. missingFaultInjector turns a failed probe into the reason for skipping a test. The
// functions for FIFOs, signals and file size limits refuse without trying, in step with the
// reasons given there.
bool canMakeLinks()
{
    // Wine says it made the link and makes nothing.
    static const bool can = [] {
        QTemporaryDir folder;
        const QString link = folder.filePath(QStringLiteral("link"));
        // The target does not exist and need not: a link may dangle. entryKind looks for the link
        // itself, since success reported by makeLink is not proof enough.
        return folder.isValid() && makeLink(QStringLiteral("target"), link) &&
               entryKind(link) == QLatin1String("link");
    }();
    return can;
}

// Windows replaces a file open for reading by a rename when every handle shares deletion;
// Wine refuses.
bool canReplaceOpenFiles()
{
    static const bool can = [] {
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("target"));
        const QString next = folder.filePath(QStringLiteral("next"));
        QFile made(target);
        QFile other(next);
        // A folder or file that cannot be made counts as a system that cannot do this.
        if (!folder.isValid() || !made.open(QIODevice::WriteOnly) ||
            !other.open(QIODevice::WriteOnly))
            return false;
        // Closed before the trial, so that the handle opened next, with its known sharing, is the
        // one the rename meets.
        made.close();
        other.close();
        const HANDLE open =
            ::CreateFileW(QDir::toNativeSeparators(target).toStdWString().c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
        // Tried while `open` still holds the target; after CloseHandle the rename would tell
        // nothing about open files.
        const bool replaced = replaceFile(next, target);
        ::CloseHandle(open);
        return replaced;
    }();
    return can;
}

// Windows 10 takes the name of a file removed while open away at once; Wine keeps it until the
// file is closed.
bool removingOpenFilesFreesTheirNames()
{
    static const bool frees = [] {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("open"));
        QFile made(path);
        if (!folder.isValid() || !made.open(QIODevice::WriteOnly))
            return false;
        // QFile's own handle must be gone, as its sharing mode is not the one under trial.
        made.close();
        const std::wstring wide = QDir::toNativeSeparators(path).toStdWString();
        const HANDLE open = ::CreateFileW(wide.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
        // DeleteFileW can succeed while the name stays, so the name is looked up as well, before
        // the handle is closed.
        const bool gone = ::DeleteFileW(wide.c_str()) &&
                          ::GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES;
        ::CloseHandle(open);
        return gone;
    }();
    return frees;
}

} // namespace

QString missingFaultInjector(FaultInjector injector)
{
    // Each enumerator has its case and there is no default, so that a compiler can warn when a new
    // one is left out. The return after the switch serves values outside the enumeration.
    switch (injector) {
    case FaultInjector::Fifo:
        return QStringLiteral("Windows has no FIFOs in its file system");
    case FaultInjector::SymbolicLink:
        return canMakeLinks() ? QString()
                              : QStringLiteral("no symbolic links can be made here: Windows lets "
                                               "only administrators and developers make them, "
                                               "and Wine makes none");
    case FaultInjector::DeviceFile:
        return QStringLiteral("Windows has no devices in its file system");
    case FaultInjector::Preload:
        return QStringLiteral("Windows has no dynamic linker that loads a library first");
    case FaultInjector::Signal:
        return QStringLiteral("Windows has no signals to send to another process; Ctrl+C reaches "
                              "only the processes of its own console");
    case FaultInjector::ResourceLimit:
        return QStringLiteral("Windows has no per-process limits like ulimit's");
    case FaultInjector::ReplacingOpen:
        return canReplaceOpenFiles()
                   ? QString()
                   : QStringLiteral("this system does not rename a file over one that is open");
    case FaultInjector::QtPrintDialog:
        return QStringLiteral("Windows' print dialog is the system's own, which a test cannot "
                              "answer");
    case FaultInjector::DisplayServer:
        return QStringLiteral("Windows has no display server that a session can lack");
    case FaultInjector::RemovingOpen:
        return removingOpenFilesFreesTheirNames()
                   ? QString()
                   : QStringLiteral("this system keeps the name of a file removed while open");
    case FaultInjector::SystemCallTrace:
        return QStringLiteral("Windows has no strace");
    // Present without a probe: holdExclusively does it with a plain CreateFileW.
    case FaultInjector::ExclusiveOpen:
        return {};
    case FaultInjector::PdfTools:
        return QStringLiteral("poppler's and qpdf's tools are not run under Windows here");
    case FaultInjector::ProcFiles:
        return QStringLiteral("Windows tells memory through its own calls, not /proc or cgroup "
                              "files");
    }
    return {};
}

QString mountSmallDisk(const QString &)
{
    // The reason is never empty, so a caller takes each attempt as failed and has nothing to
    // unmount.
    return QStringLiteral("Windows mounts no small disk for a test");
}

void unmountSmallDisk(const QString &)
{}

qint64 freeBytesOn(const QString &path)
{
    ULARGE_INTEGER free{};
    // The first figure asked for is what this user may still take, quotas counted; the disk's
    // totals are not wanted.
    if (!::GetDiskFreeSpaceExW(QDir::toNativeSeparators(path).toStdWString().c_str(), &free,
                               nullptr, nullptr))
        return -1;
    return qint64(free.QuadPart);
}

bool withFileSizeLimit(qint64, const std::function<void()> &)
{
    // `run` is not called: without the limit it would write in full.
    return false;
}

qint64 heldMemory()
{
    ::_heapmin();
    PROCESS_MEMORY_COUNTERS counters{};
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters))
        qFatal("cannot ask for the process's memory");
    // The working set is what is resident now, shared pages included; memory allocated but never
    // touched does not count.
    return qint64(counters.WorkingSetSize);
}

qint64 heapBytesInUse()
{
    qint64 used = 0;
    // Zeroed, so that its null entry pointer starts the walk at the first block; each call then
    // moves it on to the next.
    _HEAPINFO block{};
    // Free blocks are walked too but not added. The walk ends at the first status other than
    // _HEAPOK, normally _HEAPEND.
    while (::_heapwalk(&block) == _HEAPOK)
        if (block._useflag == _USEDENTRY)
            used += qint64(block._size);
    return used;
}

int coresOfThisProcess()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system))
        return 0;
    // One bit stands for each core the process may use: a mask of binary 1011 gives 3. The
    // system's own mask is asked for only because the call requires it.
    return int(std::bitset<sizeof process * 8>(process).count());
}

std::shared_ptr<void> holdExclusively(const QString &path)
{
    // A share mode of 0 makes other attempts to open the file fail while this handle lives.
    // OPEN_EXISTING means that the file must be there already.
    const HANDLE held = ::CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(),
                                      GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return nullptr;
    // The handle is the pointer and CloseHandle its deleter, so the file is released when the last
    // copy goes. The failure value is not null, and has to be sorted out before this.
    return std::shared_ptr<void>(held, ::CloseHandle);
}

bool runsAsRoot()
{
    return false;
}

bool replaceFile(const QString &from, const QString &to)
{
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails rather than turning into a
    // copy, which would not replace the file at once.
    return ::MoveFileExW(QDir::toNativeSeparators(from).toStdWString().c_str(),
                         QDir::toNativeSeparators(to).toStdWString().c_str(),
                         MOVEFILE_REPLACE_EXISTING) != 0;
}

bool makeFifo(const QString &)
{
    return false;
}

bool makeLink(const QString &target, const QString &path)
{
    constexpr DWORD unprivileged = 0x2; // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    // Win32 takes the link first and its target second, the other way round from makeLink.
    return ::CreateSymbolicLinkW(QDir::toNativeSeparators(path).toStdWString().c_str(),
                                 QDir::toNativeSeparators(target).toStdWString().c_str(),
                                 unprivileged) != 0;
}

QString entryKind(const QString &path)
{
    // For a link these are the attributes of the link itself, not of what it points to.
    const DWORD attributes =
        ::GetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return QStringLiteral("missing");
    // Asked before the folder bit, because a link to a folder carries both. Other reparse points,
    // such as junctions, also read as "link".
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return QStringLiteral("link");
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return QStringLiteral("folder");
    return QStringLiteral("file");
}

bool signalProcess(qint64, int)
{
    return false;
}
