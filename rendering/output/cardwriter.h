// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/output/jpegencoder.h"
#include "rendering/output/outputfolder.h"
#include "rendering/output/runfiles.h"

#include <QIODevice>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

// How writing a card to a file ended.
struct CardWriteResult
{
    enum class Outcome
    {
        Written,
        UnknownFormat, // no extension, or none of writableCardExtensions()
        Failed,        // the file could not be opened, encoded, written or committed
        NotAFile,      // a folder, a device, a FIFO or a socket stands at the path, left alone
        Taken,         // another card of the same run stands at the path, left alone
    };
    enum class Occupant
    {
        None,
        Folder,
        Fifo,
        Device,
        Socket,
    };
    Outcome outcome;
    QString reason;      // the writer's or the file's own message when writing failed
    int systemError = 0; // the system's error number (ENOSPC, ...) when the system refused
    Occupant occupant = Occupant::None; // what stands at the path, for NotAFile
};

// A write the system refused with `systemError`, its reason the system's own text.
CardWriteResult refusedWrite(int systemError);

// A write refused because something of `kind`, not a file, stands at the path.
CardWriteResult occupiedBy(FileKind kind);

// Longest name of a card's file, in bytes, that leaves room for the temporary name it is
// written under on file systems without unnamed files.
int longestCardFileName();

// Extensions that writeCard accepts, lower case and sorted: those of Qt's writers but the icon
// formats, which would shrink the card; grey and one-bit formats get the card as Qt maps it to
// them. Read from Qt's writers once, so only once the application exists.
const QStringList &writableCardExtensions();

// Whether writeCard accepts a card named `path`: its extension, in any case, is one of
// writableCardExtensions().
bool isWritableCardPath(const QString &path);

// The quality writeCard writes JPEG cards at: what Qt's writer uses when none is asked for.
constexpr int cardJpegQuality = 75;

// Whether writeCard writes a card named `path` as JPEG.
bool isJpegCard(const QString &path);

// Whether writeCardIn writes a card named `path` as a PDF.
bool isPdfCard(const QString &path);

// Encodes a card as JPEG at a quality into a device, as writeJpeg does; false with the error set
// when it could not.
using JpegWriter =
    std::function<bool(const QImage &card, int quality, QIODevice &out, QString &error)>;

// Writes `card` as `fileName` in `folder`, in the format the name's extension names, compared
// without regard to case (JPEG at the writer's default quality for .jpg and .jpeg, encoded by
// `jpeg` where Qt's writer would write the same bytes; for .pdf a page the card's size at its
// resolution, cardDotsPerInch(), showing that JPEG file). The file is made in that folder and
// nowhere else: a link standing at the name is replaced itself, never followed, and a folder,
// device, FIFO or socket there is refused. An existing file is replaced only by a complete new
// one that has reached the disk, keeping its permissions: a failed write, a full disk included,
// leaves it as it was and leaves nothing else behind. Given the `run`'s files, a file the run
// wrote itself is never replaced: the card is Taken instead.
CardWriteResult writeCardIn(const OutputFolder &folder, const QString &fileName, const QImage &card,
                            const JpegWriter &jpeg = writeJpeg, RunFiles *run = nullptr);

// What writes a card's bytes into the device it is given: false with the error set when it could
// not.
using CardBytes = std::function<bool(QIODevice &out, QString &error)>;

// Writes the bytes `jpeg` gives as the JPEG card `fileName` in `folder`, as writeCardIn writes a
// card.
CardWriteResult writeJpegCardIn(const OutputFolder &folder, const QString &fileName,
                                const CardBytes &jpeg);

// Encodes `card` into `out` in the format `formatPath`'s extension names, the bytes writeCardIn
// writes for it; false with `error` set when it could not.
bool encodeCard(const QImage &card, const QString &formatPath, QIODevice &out, QString &error);

// Writes `card` as the one-page PDF `fileName` in `folder`, as writeCardIn does: the page is the
// card at `dotsPerInch`, showing the JPEG file a .jpg name would get.
CardWriteResult writePdfCardIn(const OutputFolder &folder, const QString &fileName,
                               const QImage &card, double dotsPerInch,
                               const JpegWriter &jpeg = writeJpeg);

// Writes the bytes `bytes` gives as `fileName` in `folder`, as writeCardIn writes a card, whatever
// the name's extension.
CardWriteResult writeFileIn(const OutputFolder &folder, const QString &fileName,
                            const CardBytes &bytes);

// Writes `card` to `path` as writeCardIn does, for a path the user picked: a link there is
// followed to the file it names, which is written instead, unless it is a device or a FIFO.
CardWriteResult writeCard(const QImage &card, const QString &path,
                          const JpegWriter &jpeg = writeJpeg);
