// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/result.h"

#include <QByteArray>

#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

// Longest file name, in bytes, that Linux file systems take.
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
// whatever is not committed is removed when it goes.
class PendingFile
{
public:
    // A new file for `name` in the open `folder`, with `mode` (an existing file's, to be kept) or
    // the default mode less the umask; or the system's error number.
    static Result<PendingFile, int> create(int folder, const QByteArray &name,
                                           std::optional<mode_t> mode);

    PendingFile(PendingFile &&other) noexcept;
    PendingFile &operator=(PendingFile &&) = delete;
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;
    ~PendingFile();

    int descriptor() const { return fd; }

    // Whether the entry standing at the name, as fstatat sees it without following a link, may
    // be replaced.
    using Replaceable = std::function<bool(const struct stat &there)>;

    // Syncs the file and puts it in place of its name, replacing whatever entry stands there (a
    // link itself, never its target) unless `mayReplace` refuses it. Returns 0 or the system's
    // error number, EEXIST when refused.
    int commit(const Replaceable &mayReplace = {});

private:
    PendingFile(int folder, QByteArray name, QByteArray temporaryName, int fd);
    bool linkAs(const QByteArray &linkName) const;
    int nameTemporarily();

    int folder;
    QByteArray name;
    QByteArray temporaryName; // empty while the file has no name
    int fd;
};
