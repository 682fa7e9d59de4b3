// SPDX-License-Identifier: MIT
#pragma once

#include "cli/recipientlist.h"

#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

// Two lines of a recipient list, counted from 1, whose cards would both be written to `path`:
// the first line's card's path, which the second's, `otherPath`, names too.
struct SharedCardPath
{
    qint64 firstLine = 0;
    qint64 secondLine = 0;
    QString path;
    QString otherPath; // differs from path where the file system takes the two as one
};

// A value of a list as it may stand in a file name: bidi controls, which could make the name read
// otherwise than it is, are dropped; '/' and control characters, NUL among them, become '_'; and
// a value of only dots, "." or "..", has each dot replaced as well. Only the first `longest`
// UTF-16 units of the safe form are made, so that a huge value is never copied whole.
QString safeFileName(const QString &value, int longest = std::numeric_limits<int>::max());

// `fileName` as Windows also takes it, so that a folder of cards copies there intact: each of
// <>:"/\|?* and each control character becomes '_', and so does each dot or space at the end (a
// name of dots alone among them); a device name (CON, PRN, AUX, NUL, COM0 to COM9 and LPT0 to
// LPT9, the digit also ¹, ² or ³; in any case) before the first dot and any spaces there gets '_'
// after it: "con.jpg" becomes "con_.jpg".
QString portableFileName(const QString &fileName);

// The files of a list's cards: `pattern` with {n} as the recipient's number (from 1, zero-padded
// to the list's length) and each column's placeholder as the safe form of its value, shortened
// where the file name would pass longestCardFileName() bytes. Placeholders may stand only in the
// file name, never in the folder, so no value can lead outside it.
class CardFileNames
{
public:
    CardFileNames(const QString &pattern, const QStringList &columns, qint64 total);

    QString path(const Recipient &recipient) const;

    // Whether a placeholder stands after the file name's last dot, so that the cards' extensions
    // may differ.
    bool extensionVaries() const;

private:
    QString folder;
    QString fileName;
    QStringList columns;
    int width;
    int valueRoom; // bytes for each value in the file name
};

// How a folder's file system compares names.
enum class NameMatch
{
    Exact,
    IgnoringCase, // names that differ in case alone, by Unicode case folding, are one
};

// Two recipients of `list` that would write the same file, its names compared as `match` says;
// nothing when every card has a file of its own.
std::optional<SharedCardPath> sharedCardFile(const RecipientList &list, const CardFileNames &names,
                                             NameMatch match = NameMatch::Exact);

// Whether a placeholder of `keys` or {n} stands in the folder part of `pattern`.
bool namesAFolder(const QString &pattern, const QStringList &keys);
