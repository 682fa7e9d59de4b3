// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/cardfailure.h"

#include <QByteArray>
#include <QString>

#include <memory>

// An open font file, read on demand for as long as any font made from it lives, or held in memory
// whole. One descriptor serves every thread: each read says where it reads, so none moves a
// position another relies on. A file replaced by renaming is still read from the one opened.
class FontFile
{
public:
    // Opens the regular file `path`, links followed; refuses files over 256 MiB as no font.
    static InputResult<std::shared_ptr<const FontFile>> open(const QString &path);

    // The same open file with its bytes read into memory now, for a run of many cards: fonts made
    // from it read no more, and its change check stays the one of this file's open. Nothing when
    // the bytes cannot be had whole from the version opened.
    std::shared_ptr<const FontFile> heldInMemory() const;

    // Open through open(): the descriptor and its stamp come from there.
    struct Opened
    {
        int descriptor;
        qint64 size;
        qint64 modifiedNs;
        qint64 changedNs;
    };
    explicit FontFile(const Opened &opened);
    ~FontFile();
    FontFile(const FontFile &) = delete;
    FontFile &operator=(const FontFile &) = delete;

    // The file's size when it was opened.
    qint64 size() const { return openedSize; }

    // The file's bytes when they are held in memory, else null.
    const unsigned char *heldBytes() const;

    // Reads `count` bytes at `offset` into `buffer`; gives how many it read, fewer only where the
    // file ends or reading fails.
    qint64 read(qint64 offset, unsigned char *buffer, qint64 count) const;

    // Whether the open file still has the size and the modification and change times it had when
    // it was opened: a font drawn from it while this holds was drawn from one version of it.
    bool unchanged() const;

private:
    const Opened opened;
    const qint64 openedSize;
    QByteArray held; // empty unless the bytes are held
};
