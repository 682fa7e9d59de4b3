// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QIODevice>

#include <optional>

// Reads a picture's headers at offsets from where the picture starts, for as long as it lives,
// and puts the device back where it found it: a reader part-way through the picture goes on
// as if nothing had been read.
class HeaderReader
{
public:
    HeaderReader(QIODevice &picture, qint64 start);
    ~HeaderReader();
    HeaderReader(const HeaderReader &) = delete;
    HeaderReader &operator=(const HeaderReader &) = delete;

    // Up to `length` bytes at `offset`; fewer where the picture ends sooner.
    QByteArray bytesAt(qint64 offset, qint64 length);

    // Everything from `offset` to the end.
    QByteArray rest(qint64 offset);

    // The picture, positioned at `offset` for reading on to the end; nothing past its end.
    QIODevice *from(qint64 offset);

    qint64 size() const;

private:
    QIODevice &picture;
    qint64 start;
    qint64 resume;
};

quint32 bigEndian32(const QByteArray &bytes, int at);
quint16 bigEndian16(const QByteArray &bytes, int at);
quint32 littleEndian32(const QByteArray &bytes, int at);
quint16 littleEndian16(const QByteArray &bytes, int at);
