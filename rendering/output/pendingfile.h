// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/result.h"
#include "rendering/support/systemfolder.h"

#include <QByteArray>

#include <functional>
#include <optional>

// Longest file name, in bytes, that Linux file systems take; Windows takes as many UTF-16 units,
// which are never more than the name's UTF-8 bytes.
constexpr int longestFileName = 255;

// Bytes a temporary name may add to a file's name: a dot and six letters.
constexpr int temporaryNameSuffix = 7;

// What every temporary name of a file named `name` starts with: the name, cut so that the
// suffix fits, and its dot.
QByteArray temporaryNameStem(const QByteArray &name);

// Whether `entry` ends as a temporary name does: a dot and six letters or digits.
bool hasTemporarySuffix(const QByteArray &entry);

// A file being written in a folder, put in place of its name only once complete. It has no name
// while written where the file system allows (O_TMPFILE), else a temporary one beside its own;
// whatever is not committed is removed when it goes. The folder outlives it.
class PendingFile
{
public:
    // A new file for `name` in the open `folder`, with `mode` (an existing file's, to be kept) or
    // the default mode less the umask; or the system's error number.
    static Result<PendingFile, int> create(const SystemFolder &folder, const QByteArray &name,
                                           std::optional<quint32> permissions);

    PendingFile(PendingFile &&other) noexcept;
    PendingFile &operator=(PendingFile &&) = delete;
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;
    ~PendingFile();

    int descriptor() const { return fd.get(); }

    // Whether the entry standing at the name, looked at without following a link, may be
    // replaced.
    using Replaceable = std::function<bool(const FileStatus &there)>;

    // Syncs the file and puts it in place of its name, replacing whatever entry stands there (a
    // link itself, never its target) unless `mayReplace` refuses it. Returns 0 or the system's
    // error number, EEXIST when refused.
    int commit(const Replaceable &mayReplace = {});

private:
    PendingFile(const SystemFolder &folder, QByteArray name, QByteArray temporaryName,
                Descriptor fd);
    int nameTemporarily();

    const SystemFolder *folder;
    QByteArray name;
    QByteArray temporaryName; // empty while the file has no name
    Descriptor fd;
};
