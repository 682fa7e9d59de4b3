// SPDX-License-Identifier: MIT
#include "rendering/output/cardwriter.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes straight to a file descriptor and keeps the system's error. QSaveFile's own buffer
// hides a failed final flush from commit(), and some image writers report success after their
// writes failed, so neither is trusted to notice a full disk. Once a write is refused the rest
// are dropped but reported as done: Qt's BMP and PPM writers leak their row buffer when told of
// a failed write, and the error is read here once the writer is done.
class DescriptorDevice : public QIODevice
{
public:
    explicit DescriptorDevice(int descriptor) : descriptor(descriptor)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    int systemError() const { return failure; }
    bool isSequential() const override { return false; }
    qint64 size() const override
    {
        struct stat info;
        return ::fstat(descriptor, &info) == 0 ? qint64(info.st_size) : 0;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 length) override
    {
        for (qint64 done = 0; done < length && failure == 0;) {
            const ssize_t wrote =
                ::pwrite(descriptor, data + done, std::size_t(length - done), pos() + done);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                failure = wrote < 0 ? errno : ENOSPC;
            else
                done += wrote;
        }
        return length;
    }

private:
    int descriptor;
    int failure = 0;
};

CardWriteResult failed(const QString &reason, int systemError = 0)
{
    if (systemError != 0)
        return {CardWriteResult::Outcome::Failed,
                QString::fromLocal8Bit(std::strerror(systemError)), systemError};
    return {CardWriteResult::Outcome::Failed, reason, 0};
}

QString extensionOf(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

QStringList findWritableCardExtensions()
{
    // Formats that would not hold the card as it is: icons limited in size, and pictures in one
    // bit or in grey.
    const QStringList lossyInShape{
        QStringLiteral("cur"), QStringLiteral("icns"), QStringLiteral("ico"), QStringLiteral("pbm"),
        QStringLiteral("pgm"), QStringLiteral("wbmp"), QStringLiteral("xbm")};
    QStringList extensions;
    for (const QByteArray &format : QImageWriter::supportedImageFormats()) {
        const QString extension = QString::fromLatin1(format).toLower();
        if (!lossyInShape.contains(extension))
            extensions << extension;
    }
    extensions.removeDuplicates();
    extensions.sort();
    return extensions;
}

} // namespace

bool isJpegCard(const QString &path)
{
    const QString extension = extensionOf(path);
    return extension == QLatin1String("jpg") || extension == QLatin1String("jpeg");
}

const QStringList &writableCardExtensions()
{
    // Asked of Qt once: the writers are plugins loaded for the application's whole life.
    static const QStringList extensions = findWritableCardExtensions();
    return extensions;
}

bool isWritableCardPath(const QString &path)
{
    const QString extension = extensionOf(path);
    return !extension.isEmpty() && writableCardExtensions().contains(extension);
}

CardWriteResult writeCard(const QImage &card, const QString &path, const JpegWriter &jpeg)
{
    if (!isWritableCardPath(path))
        return {CardWriteResult::Outcome::UnknownFormat, {}, 0};
    const QString extension = extensionOf(path);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        const int error = errno;
        return failed(file.errorString(), error);
    }
    DescriptorDevice device(file.handle());
    QString writerError;
    bool written = false;
    // The same bytes as Qt's writer, without its copy of every row.
    if (isJpegCard(path) && jpegWritesAsQt(card)) {
        written = jpeg(card, cardJpegQuality, device, writerError);
    } else {
        QImageWriter writer(&device, extension.toLatin1());
        written = writer.write(card);
        writerError = writer.errorString();
    }
    if (device.systemError() != 0) {
        file.cancelWriting();
        return failed({}, device.systemError());
    }
    if (!written) {
        file.cancelWriting();
        return failed(writerError);
    }
    // Delayed allocation can still find the disk full here. A full sync leaves commit() nothing
    // more to flush.
    if (::fsync(file.handle()) != 0) {
        const int error = errno;
        file.cancelWriting();
        return failed({}, error);
    }
    if (!file.commit())
        return failed(file.errorString());
    return {CardWriteResult::Outcome::Written, {}, 0};
}
