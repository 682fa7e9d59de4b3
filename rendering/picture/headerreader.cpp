// SPDX-License-Identifier: MIT
#include "rendering/picture/headerreader.h"

#include <QtEndian>

// Seeks the shared device before each read, counting offsets from `start`, and decodes integers of
// either byte order from the bytes returned. The position found at construction is sought again at
// destruction, so the reads in between may leave the device anywhere.
HeaderReader::HeaderReader(QIODevice &picture, qint64 start)
    : picture(picture), start(start), resume(picture.pos())
{}

HeaderReader::~HeaderReader()
{
    picture.seek(resume);
}

QByteArray HeaderReader::bytesAt(qint64 offset, qint64 length)
{
    // A bad offset or a failed seek gives an empty array, so callers judge by the size they get
    // back.
    if (offset < 0 || length <= 0 || !picture.seek(start + offset))
        return {};
    return picture.read(length);
}

QByteArray HeaderReader::rest(qint64 offset)
{
    if (offset < 0 || !picture.seek(start + offset))
        return {};
    return picture.readAll();
}

QIODevice *HeaderReader::from(qint64 offset)
{
    // Still the caller's device: a later read through this object moves its position too.
    return offset >= 0 && picture.seek(start + offset) ? &picture : nullptr;
}

qint64 HeaderReader::size() const
{
    return picture.size() - start;
}

// Callers check that the bytes are there.
quint32 bigEndian32(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

quint16 bigEndian16(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

quint32 littleEndian32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 littleEndian16(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}
