// SPDX-License-Identifier: MIT
#include "rendering/support/inputfile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<CardProblem> problemOf(const struct stat &info)
{
    if (S_ISREG(info.st_mode))
        return std::nullopt;
    return S_ISDIR(info.st_mode) ? CardProblem::Folder : CardProblem::NotRegularFile;
}

CardProblem problemOfErrno()
{
    return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? CardProblem::Missing
                                                                 : CardProblem::Unreadable;
}

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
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
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return problemOfErrno();
    return problemOf(info);
}

InputResult<std::unique_ptr<QFile>> openInputFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return problemOfErrno();
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return CardProblem::Unreadable;
    }
    if (const std::optional<CardProblem> problem = problemOf(info)) {
        ::close(fd);
        return *problem;
    }
    std::unique_ptr<QFile> file = std::make_unique<InputFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return CardProblem::Unreadable;
    }
    return file;
}

InputResult<QByteArray> readInputFile(const QString &path, qint64 largest, CardProblem tooLarge)
{
    InputResult<std::unique_ptr<QFile>> file = openInputFile(path);
    if (!file)
        return file.failure();
    // The size can change while reading; the bytes read are what counts.
    QByteArray bytes;
    bytes.reserve(int(std::min((*file)->size(), std::min<qint64>(largest, 1 << 30))));
    char chunk[1 << 16];
    for (;;) {
        const qint64 got = (*file)->read(chunk, sizeof chunk);
        if (got < 0)
            return CardProblem::Unreadable;
        if (got == 0)
            return bytes;
        if (bytes.size() + got > largest)
            return tooLarge;
        bytes.append(chunk, int(got));
    }
}

bool FileIdentity::operator==(const FileIdentity &other) const
{
    return device == other.device && inode == other.inode && size == other.size &&
           modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

std::optional<FileIdentity> fileIdentity(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim),
                        nanoseconds(info.st_ctim)};
}
