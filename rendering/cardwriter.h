#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// How writing a card to a file ended.
struct CardWriteResult
{
    enum class Outcome
    {
        Written,
        UnknownFormat, // no extension, or none of writableCardExtensions()
        Failed,        // the file could not be opened, encoded, written or committed
    };
    Outcome outcome;
    QString reason;      // the writer's or the file's own message when writing failed
    int systemError = 0; // the system's error number (ENOSPC, ...) when the system refused
};

// Extensions that writeCard accepts, lower case and sorted: those of formats that keep the card
// whole, in its size and colours.
QStringList writableCardExtensions();

// Writes `card` in the format its name's extension names, compared without regard to case (JPEG
// at the writer's default quality for .jpg and .jpeg). An existing file is replaced only by a
// complete new one that has reached the disk: a failed write, a full disk included, leaves it as
// it was and leaves nothing else behind.
CardWriteResult writeCard(const QImage &card, const QString &path);
