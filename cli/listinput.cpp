// SPDX-License-Identifier: MIT
#include "cli/listinput.h"

#include "cli/failuretext.h"
#include "rendering/support/inputfile.h"
#include "rendering/support/systemfile.h"

#include <QFile>

#include <cstdio>
#include <memory>

namespace {

enum class Read
{
    Whole,
    Failed,
    TooLarge,
};

Read readAll(QIODevice &device, QByteArray &bytes, qint64 largest)
{
    char chunk[1 << 16];
    for (;;) {
        const qint64 got = device.read(chunk, sizeof chunk);
        if (got < 0)
            return Read::Failed;
        if (got == 0)
            return Read::Whole;
        if (bytes.size() + got > largest)
            return Read::TooLarge;
        bytes.append(chunk, int(got));
    }
}

// A list's text is one QByteArray, and its rows start at offsets a signed int holds.
constexpr qint64 largestListText = (qint64(2) << 30) - (qint64(1) << 20);

// Bytes a list takes while it is read and checked, for each byte of its text.
constexpr qint64 bytesPerListByte = 3;

} // namespace

ListLimit listLimitFor(const MemoryRoom &room)
{
    ListLimit limit{largestListText, ListLimit::By::Format};
    if (room.resident && *room.resident / bytesPerListByte < limit.bytes)
        limit = {*room.resident / bytesPerListByte, ListLimit::By::Memory};
    if (room.addressSpace && *room.addressSpace / bytesPerListByte < limit.bytes)
        limit = {*room.addressSpace / bytesPerListByte, ListLimit::By::AddressSpace};
    return limit;
}

QString listName(const QString &path)
{
    return path == standardStreamPath ? QStringLiteral("standard input") : path;
}

Result<QByteArray, QString> readListBytes(const QString &path, const ListLimit &limit)
{
    std::unique_ptr<QFile> file;
    if (path == standardStreamPath) {
        file = std::make_unique<QFile>();
        takeStreamAsBytes(stdin);
        // Read through its descriptor: Windows' C streams take a pipe whose writer is done for a
        // failed one.
        if (!file->open(::fileno(stdin), QIODevice::ReadOnly))
            return failureLine(listName(path), CardProblem::Unreadable);
    } else {
        InputResult<std::unique_ptr<QFile>> opened = openInputFile(path);
        if (!opened)
            return failureLine(path, opened.failure());
        file = std::move(*opened);
    }
    QByteArray bytes;
    bytes.reserve(int(std::min(file->size(), limit.bytes)));
    switch (readAll(*file, bytes, limit.bytes)) {
    case Read::Whole:
        return bytes;
    case Read::Failed:
        return failureLine(listName(path), CardProblem::Unreadable);
    case Read::TooLarge:
        break;
    }
    return tooLargeListLine(listName(path), limit);
}
