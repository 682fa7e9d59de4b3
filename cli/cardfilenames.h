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

// Whether `key` is that of a numbered folder, n/ and a divisor: {n/1000} is the card's number
// divided by 1,000.
bool isNumberedFolderKey(const QString &key);

// The divisor of a numbered folder's key: a number from 1 in digits alone. Nothing for a key of
// anything else after n/, or for n/0.
std::optional<qint64> numberedFolderDivisor(const QString &key);

// The keys of the numbered folders' placeholders in `pattern`, each once.
QStringList numberedFolderKeys(const QString &pattern);

// Where the file name of `pattern` starts: after its last '/', but for that of {n/...}.
int fileNameStart(const QString &pattern);

// `fileName` as Windows also takes it, so that a folder of cards copies there intact: each of
// <>:"/\|?* and each control character becomes '_', and so does each dot or space at the end (a
// name of dots alone among them); a device name (CON, PRN, AUX, NUL, COM0 to COM9 and LPT0 to
// LPT9, the digit also ¹, ² or ³; in any case) before the first dot and any spaces there gets '_'
// after it: "con.jpg" becomes "con_.jpg".
QString portableFileName(const QString &fileName);

// The files of a list's cards: `pattern` with {n} as the recipient's number (from 1, zero-padded
// to the list's length), {n/1000} as the number divided by 1,000 (zero-padded to the largest such
// value), and each column's placeholder as the safe form of its value, shortened where the file
// name would pass longestCardFileName() bytes. A column's placeholders and {n} may stand only in
// the file name, never in the folder, so no value can lead outside it; numbered folders, digits
// alone, may stand in the folder too and spread the cards over sub-folders of outputFolder().
class CardFileNames
{
public:
    CardFileNames(const QString &pattern, const QStringList &columns, qint64 total);

    QString path(const Recipient &recipient) const;

    // The folder above every card's: the pattern's folders up to the first numbered one.
    QString outputFolder() const;

    // The folders under outputFolder() that hold the card of `recipient`, with '/' between them;
    // empty when it lies in outputFolder() itself.
    QString subfolder(const Recipient &recipient) const;

    // Whether a placeholder stands after the file name's last dot, so that the cards' extensions
    // may differ.
    bool extensionVaries() const;

private:
    QString numberedValue(const QString &key, qint64 number) const;

    QString fixedFolder;     // with its last '/', or empty
    QString numberedFolders; // under fixedFolder, with its last '/', or empty
    QString fileName;
    QStringList columns;
    qint64 total;
    int width;
    int valueRoom; // bytes for each value in the file name
};

// How a folder's file system compares names.
enum class NameMatch
{
    Exact,
    IgnoringCase, // names that differ in case alone, by Unicode case folding, are one
};

// The rows of a list one run makes: those whose index in the whole list, from 0, leaves `index`
// when divided by `count`.
struct ListShard
{
    int index = 0;
    int count = 1;
};

// Two recipients of the whole `list` that would write the same file, one of them of `shard`, its
// names compared as `match` says; nothing when every card of the shard has a file of its own.
// The other shards' rows are only hashed, so a twin in another shard is still found; a pair
// wholly in another shard is left to that shard. The names are made on `threads` threads.
std::optional<SharedCardPath> sharedCardFile(const RecipientList &list, const CardFileNames &names,
                                             NameMatch match = NameMatch::Exact,
                                             ListShard shard = {}, int threads = 1);

// Whether a placeholder of `keys` or {n} stands in the folder part of `pattern`.
bool namesAFolder(const QString &pattern, const QStringList &keys);
