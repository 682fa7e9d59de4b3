// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/cardfailure.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

// True when `path` names an existing regular file, symbolic links followed; false for the empty
// text, a directory, a device, a FIFO, a missing path or a dangling link.
bool checkFilepath(const QString &path);

// Why checkFilepath refuses `path`; nothing when it accepts it.
std::optional<CardProblem> pathProblem(const QString &path);

// Opens `path` for reading when it is a regular file, symbolic links followed. Opening never
// blocks: a FIFO swapped in after the path check is refused after a non-blocking open instead of
// stalling the window. Once read to its end, the file reads nothing more until it is repositioned.
InputResult<std::unique_ptr<QFile>> openInputFile(const QString &path);

// Reads a whole regular file into memory, refusing files larger than `largest` bytes with
// `tooLarge`. Read, not mapped: a file truncated meanwhile gives old or new bytes, never a signal.
InputResult<QByteArray> readInputFile(const QString &path, qint64 largest, CardProblem tooLarge);

// What tells one version of a file from another: replacing it changes the device or inode,
// writing to it changes its size or its modification and change times.
struct FileIdentity
{
    quint64 device;
    quint64 inode;
    qint64 size;
    qint64 modifiedNs;
    qint64 changedNs;

    bool operator==(const FileIdentity &other) const;
};

// The identity of the file `path` names, links followed; nothing when it cannot be examined.
std::optional<FileIdentity> fileIdentity(const QString &path);
