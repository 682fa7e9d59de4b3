// SPDX-License-Identifier: MIT
#include "cli/listinput.h"

#include "cli/failuretext.h"
#include "rendering/inputfile.h"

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

Read readAll(QIODevice &device, QByteArray &bytes)
{
    char chunk[1 << 16];
    for (;;) {
        const qint64 got = device.read(chunk, sizeof chunk);
        if (got < 0)
            return Read::Failed;
        if (got == 0)
            return Read::Whole;
        if (bytes.size() + got > largestRecipientList)
            return Read::TooLarge;
        bytes.append(chunk, int(got));
    }
}

} // namespace

QString listName(const QString &path)
{
    return path == standardStreamPath ? QStringLiteral("standard input") : path;
}

Result<QByteArray, QString> readListBytes(const QString &path)
{
    std::unique_ptr<QFile> file;
    if (path == standardStreamPath) {
        file = std::make_unique<QFile>();
        if (!file->open(stdin, QIODevice::ReadOnly))
            return failureLine(listName(path), CardProblem::Unreadable);
    } else {
        InputResult<std::unique_ptr<QFile>> opened = openInputFile(path);
        if (!opened)
            return failureLine(path, opened.failure());
        file = std::move(*opened);
    }
    QByteArray bytes;
    bytes.reserve(int(std::min(file->size(), largestRecipientList)));
    switch (readAll(*file, bytes)) {
    case Read::Whole:
        return bytes;
    case Read::Failed:
        return failureLine(listName(path), CardProblem::Unreadable);
    case Read::TooLarge:
        break;
    }
    return tooLargeListLine(listName(path), largestRecipientList);
}
