// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/result.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <ctime>

// What the operating system itself offers for files, the same on every system the program runs
// on. Open files are C runtime descriptors everywhere; errors are errno numbers, the system's own
// codes translated where it has others.

enum class FileKind
{
    Regular,
    Folder,
    Link,
    Fifo,
    Socket,
    Device
};

struct FileStatus
{
    FileKind kind;
    // The permission bits, with set-id and sticky, as a replacement keeps them.
    quint32 permissions;
    // Device and inode tell one file from another; the file's index and its volume's serial
    // number where there are no inodes.
    quint64 device;
    quint64 inode;
    qint64 size;
    qint64 modifiedNs; // since 1970, UTC
    qint64 changedNs;  // the file's status change, or its last write where none is kept
    quint64 links;     // its names; 0 once the last one is gone
};

inline qint64 nanosecondsOf(const timespec &time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// An open file's C runtime descriptor, closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    Descriptor(Descriptor &&other) noexcept : fd(other.release()) {}
    Descriptor &operator=(Descriptor &&other) noexcept;
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor();

    int get() const { return fd; }
    // Gives the descriptor up to whoever closes it now.
    int release();

private:
    int fd;
};

// A file's name in the bytes the folder functions here take.
QByteArray systemFileName(const QString &name);

// The status of what `path` names, links followed; or the error number.
Result<FileStatus, int> pathStatus(const QString &path);

// Opens `path` for reading, without waiting for a writer where it is a FIFO; the descriptor,
// closed on exec, or the error number.
Result<Descriptor, int> openForReading(const QString &path);

Result<FileStatus, int> descriptorStatus(int descriptor);

// Another descriptor for the same open file, closed on exec; -1 when none can be had.
int duplicateDescriptor(int descriptor);

// Closes a descriptor that nothing owns.
void closeDescriptor(int descriptor);

// Reads up to `count` bytes at `offset` without moving the file's position, so that threads can
// share the descriptor; how many were read, fewer only where the file ends or reading fails.
qint64 readAt(int descriptor, qint64 offset, unsigned char *buffer, qint64 count);

// Writes all `length` bytes at `offset`; 0 or the error number.
int writeAt(int descriptor, qint64 offset, const char *data, qint64 length);

// Starts the written bytes' way to the disk without waiting for them, where the system can.
void startWritingOut(int descriptor, qint64 offset, qint64 length);

// Waits until the file's bytes are on the disk; 0 or the error number.
int syncToDisk(int descriptor);

// Makes the C stream `stream`, stdin or stdout, carry bytes as they are, where the system would
// translate line ends in it.
void takeStreamAsBytes(std::FILE *stream);

// Whether `error` says a disk quota is used up: a number not every system has.
bool isQuotaExceeded(int error);
