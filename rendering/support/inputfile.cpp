// SPDX-License-Identifier: MIT
#include "rendering/support/inputfile.h"

#include "rendering/support/systemfile.h"

#include <algorithm>
#include <cerrno>

namespace {

// Only a regular file has no problem; a folder gets its own answer, and a FIFO, socket, device or
// link that was not followed comes out as NotRegularFile.
std::optional<CardProblem> problemOf(const FileStatus &status)
{
    if (status.kind == FileKind::Regular)
        return std::nullopt;
    return status.kind == FileKind::Folder ? CardProblem::Folder : CardProblem::NotRegularFile;
}

CardProblem problemOf(int error)
{
    // ENOENT is an absent name, ENOTDIR a path that runs through something other than a folder,
    // ELOOP links that go in a circle. The rest, such as EACCES, means something may be there but
    // cannot be read.
    return error == ENOENT || error == ENOTDIR || error == ELOOP ? CardProblem::Missing
                                                                 : CardProblem::Unreadable;
}

// A file that, once read to its end, stays there until it is repositioned, as C's streams do.
// Qt's readers go on asking byte by byte past the end of a truncated picture, a system call each:
// a 40-byte TGA declaring a large colour map took a minute.
class InputFile : public QFile
{
public:
    bool seek(qint64 position) override
    {
        atEndOfData = false;
        return QFile::seek(position);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (atEndOfData)
            return 0;
        const qint64 got = QFile::readData(data, maxSize);
        // A request for 0 bytes gives 0 anywhere in the file, so it does not count as the end;
        // neither does a failure, which gives -1.
        atEndOfData = got == 0 && maxSize > 0;
        return got;
    }

private:
    bool atEndOfData = false;
};

} // namespace

bool checkFilepath(const QString &path)
{
    return !pathProblem(path);
}

std::optional<CardProblem> pathProblem(const QString &path)
{
    if (path.isEmpty())
        return CardProblem::Missing;
    const Result<FileStatus, int> status = pathStatus(path);
    if (!status)
        return problemOf(status.failure());
    return problemOf(*status);
}

InputResult<std::unique_ptr<QFile>> openInputFile(const QString &path)
{
    Result<Descriptor, int> fd = openForReading(path);
    if (!fd)
        return problemOf(fd.failure());
    // Asked of the open descriptor, not of the path, so the file checked is the one that will be
    // read even if the path has been replaced since.
    const Result<FileStatus, int> status = descriptorStatus(fd->get());
    if (!status)
        return CardProblem::Unreadable;
    if (const std::optional<CardProblem> problem = problemOf(*status))
        return *problem;
    std::unique_ptr<QFile> file = std::make_unique<InputFile>();
    if (!file->open(fd->get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return CardProblem::Unreadable;
    // Up to here `fd` closes the descriptor on each early return. The QFile now closes it, so it
    // must be let go or it would be closed twice.
    fd->release();
    return file;
}

InputResult<QByteArray> readInputFile(const QString &path, qint64 largest, CardProblem tooLarge)
{
    InputResult<std::unique_ptr<QFile>> file = openInputFile(path);
    if (!file)
        return file.failure();
    // The size can change while reading; the bytes read are what counts.
    QByteArray bytes;
    // Only a head start, capped at `largest` and 1 GiB so that it fits an int whatever size the
    // file reports.
    bytes.reserve(int(std::min((*file)->size(), std::min<qint64>(largest, 1 << 30))));
    char chunk[1 << 16];
    for (;;) {
        const qint64 got = (*file)->read(chunk, sizeof chunk);
        if (got < 0)
            return CardProblem::Unreadable;
        if (got == 0)
            return bytes;
        // Checked before appending, so `bytes` never outgrows `largest`. With a limit of 100000,
        // chunks of 65536 and 34464 bytes are accepted; one more byte is refused.
        if (bytes.size() + got > largest)
            return tooLarge;
        bytes.append(chunk, int(got));
    }
}

bool FileIdentity::operator==(const FileIdentity &other) const
{
    // The change time also catches a rewrite of equal length whose modification time was set back.
    return device == other.device && inode == other.inode && size == other.size &&
           modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

std::optional<FileIdentity> fileIdentity(const QString &path)
{
    const Result<FileStatus, int> status = pathStatus(path);
    if (!status)
        return std::nullopt;
    return FileIdentity{status->device, status->inode, status->size, status->modifiedNs,
                        status->changedNs};
}
