// SPDX-License-Identifier: MIT
#include "rendering/output/cardwriter.h"

#include "rendering/output/cardpdf.h"
#include "rendering/output/pendingfile.h"

#include <QBuffer>

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <cerrno>
#include <cstring>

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
        const Result<FileStatus, int> status = descriptorStatus(descriptor);
        return status ? status->size : 0;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 length) override
    {
        if (failure == 0)
            failure = writeAt(descriptor, pos(), data, length);
        // The disk gets a long file's blocks as they come, so that the sync that puts the file in
        // place waits for its last ones only, not for all of it.
        if (failure == 0 && length >= writtenOutFrom)
            startWritingOut(descriptor, pos(), length);
        return length;
    }

private:
    static constexpr qint64 writtenOutFrom = 1 << 19;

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
    // Icon formats, limited in size, would shrink the card. Grey and one-bit formats are written
    // as Qt maps the card to them: whoever names one asks for it.
    const QStringList shrinkTheCard{QStringLiteral("cur"), QStringLiteral("icns"),
                                    QStringLiteral("ico")};
    QStringList extensions;
    for (const QByteArray &format : QImageWriter::supportedImageFormats()) {
        const QString extension = QString::fromLatin1(format).toLower();
        if (!shrinkTheCard.contains(extension))
            extensions << extension;
    }
    // Written by this program itself, a page showing the card's JPEG file.
    extensions << QStringLiteral("pdf");
    extensions.removeDuplicates();
    extensions.sort();
    return extensions;
}

// Whether a card can be written under `extension`, lower case. JPEG, which this program writes
// itself, and the formats Qt's own library writes are known without asking Qt, which loads every
// image plugin to answer.
bool isWritableExtension(const QString &extension)
{
    for (const char *known : {"jpg", "jpeg", "png", "bmp", "ppm", "pgm", "pbm", "xbm", "pdf"}) {
        if (extension == QLatin1String(known))
            return true;
    }
    return !extension.isEmpty() && writableCardExtensions().contains(extension);
}

// Encodes `card` as an image file in the format `extension` names, lower case.
bool encodeImage(const QImage &card, const QString &extension, const JpegWriter &jpeg,
                 QIODevice &out, QString &error)
{
    const bool isJpeg = extension == QLatin1String("jpg") || extension == QLatin1String("jpeg");
    // The same bytes as Qt's writer, without its copy of every row.
    if (isJpeg && jpegWritesAsQt(card))
        return jpeg(card, cardJpegQuality, out, error);
    QImageWriter writer(&out, extension.toLatin1());
    const bool written = writer.write(card);
    error = writer.errorString();
    return written;
}

// Encodes `card` in the format `formatPath`'s extension names; a PDF at `dotsPerInch`, or the
// card's own resolution when that is 0.
CardBytes encodedAs(const QImage &card, const QString &formatPath, const JpegWriter &jpeg,
                    double dotsPerInch = 0)
{
    return [&card, &formatPath, &jpeg, dotsPerInch](QIODevice &out, QString &error) {
        const QString extension = extensionOf(formatPath);
        if (!isPdfCard(formatPath))
            return encodeImage(card, extension, jpeg, out, error);
        QBuffer jpegFile;
        jpegFile.open(QIODevice::WriteOnly);
        if (!encodeImage(card, QStringLiteral("jpg"), jpeg, jpegFile, error))
            return false;
        CardPdf pdf(out);
        return pdf.addPage(jpegFile.data(), card.size(),
                           dotsPerInch > 0 ? dotsPerInch : cardDotsPerInch(card), error) &&
               pdf.finish(error);
    };
}

// Writes the card's bytes into the pending file and puts it in place, unless a file of the
// `run` stands there.
CardWriteResult writeInto(PendingFile &file, const CardBytes &bytes, RunFiles *run)
{
    DescriptorDevice device(file.descriptor());
    QString writerError;
    const bool written = bytes(device, writerError);
    if (device.systemError() != 0)
        return failed({}, device.systemError());
    if (!written)
        return failed(writerError);
    PendingFile::Replaceable mayReplace;
    // Known before it has its name, so that a twin written at once on another thread sees it.
    if (run) {
        const Result<FileStatus, int> self = descriptorStatus(file.descriptor());
        if (self && run->add(self->inode))
            mayReplace = [run](const FileStatus &there) { return !run->mayHold(there); };
    }
    if (const int error = file.commit(mayReplace))
        return mayReplace && error == EEXIST
                   ? CardWriteResult{CardWriteResult::Outcome::Taken, {}, error}
                   : failed({}, error);
    return {CardWriteResult::Outcome::Written, {}, 0};
}

// Writes the card's bytes as `name` in `folder`.
CardWriteResult writeNamed(const OutputFolder &folder, const QByteArray &name,
                           const CardBytes &bytes, RunFiles *run = nullptr)
{
    std::optional<quint32> permissions;
    const Result<FileStatus, int> there = folder.system().statusAt(name);
    if (there) {
        if (there->kind == FileKind::Regular)
            permissions = there->permissions;
        else if (there->kind != FileKind::Link)
            return occupiedBy(there->kind);
    } else if (there.failure() != ENOENT) {
        return failed({}, there.failure());
    }
    Result<PendingFile, int> file = PendingFile::create(folder.system(), name, permissions);
    if (!file)
        return failed({}, file.failure());
    return writeInto(*file, bytes, run);
}

// Where a path the user picked leads: its links followed as far as they go, or the path itself
// when they loop.
QString linkTarget(const QString &path)
{
    QFileInfo target(path);
    for (int hops = 0; hops < 40 && target.isSymLink(); ++hops)
        target.setFile(target.symLinkTarget());
    return target.isSymLink() ? path : target.filePath();
}

} // namespace

bool isJpegCard(const QString &path)
{
    const QString extension = extensionOf(path);
    return extension == QLatin1String("jpg") || extension == QLatin1String("jpeg");
}

bool isPdfCard(const QString &path)
{
    return extensionOf(path) == QLatin1String("pdf");
}

const QStringList &writableCardExtensions()
{
    // Asked of Qt once: the writers are plugins loaded for the application's whole life.
    static const QStringList extensions = findWritableCardExtensions();
    return extensions;
}

bool isWritableCardPath(const QString &path)
{
    return isWritableExtension(extensionOf(path));
}

CardWriteResult refusedWrite(int systemError)
{
    return failed({}, systemError);
}

CardWriteResult occupiedBy(FileKind kind)
{
    CardWriteResult result{CardWriteResult::Outcome::NotAFile, {}, 0};
    if (kind == FileKind::Folder)
        result.occupant = CardWriteResult::Occupant::Folder;
    else if (kind == FileKind::Fifo)
        result.occupant = CardWriteResult::Occupant::Fifo;
    else if (kind == FileKind::Socket)
        result.occupant = CardWriteResult::Occupant::Socket;
    else
        result.occupant = CardWriteResult::Occupant::Device;
    return result;
}

int longestCardFileName()
{
    return longestFileName - temporaryNameSuffix;
}

CardWriteResult writeCardIn(const OutputFolder &folder, const QString &fileName, const QImage &card,
                            const JpegWriter &jpeg, RunFiles *run)
{
    if (!isWritableCardPath(fileName))
        return {CardWriteResult::Outcome::UnknownFormat, {}, 0};
    return writeNamed(folder, systemFileName(fileName), encodedAs(card, fileName, jpeg), run);
}

CardWriteResult writeJpegCardIn(const OutputFolder &folder, const QString &fileName,
                                const CardBytes &jpeg)
{
    if (!isJpegCard(fileName))
        return {CardWriteResult::Outcome::UnknownFormat, {}, 0};
    return writeNamed(folder, systemFileName(fileName), jpeg);
}

bool encodeCard(const QImage &card, const QString &formatPath, QIODevice &out, QString &error)
{
    return encodedAs(card, formatPath, writeJpeg)(out, error);
}

CardWriteResult writePdfCardIn(const OutputFolder &folder, const QString &fileName,
                               const QImage &card, double dotsPerInch, const JpegWriter &jpeg)
{
    if (!isPdfCard(fileName))
        return {CardWriteResult::Outcome::UnknownFormat, {}, 0};
    return writeNamed(folder, systemFileName(fileName),
                      encodedAs(card, fileName, jpeg, dotsPerInch));
}

CardWriteResult writeFileIn(const OutputFolder &folder, const QString &fileName,
                            const CardBytes &bytes)
{
    return writeNamed(folder, systemFileName(fileName), bytes);
}

CardWriteResult writeCard(const QImage &card, const QString &path, const JpegWriter &jpeg)
{
    if (!isWritableCardPath(path))
        return {CardWriteResult::Outcome::UnknownFormat, {}, 0};
    const QFileInfo target(linkTarget(path));
    if (target.exists() && !target.isWritable())
        return failed({}, EACCES);
    Result<OutputFolder, int> folder = OutputFolder::open(target.path());
    if (!folder)
        return failed({}, folder.failure());
    return writeNamed(*folder, systemFileName(target.fileName()), encodedAs(card, path, jpeg));
}
