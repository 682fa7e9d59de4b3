// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/result.h"
#include "rendering/support/systemfile.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// A folder held open, and the entries in it by their names (in systemFileName's bytes). No
// function here follows a link standing at a name: a link is looked at, replaced or removed
// itself. Errors are errno numbers.
class SystemFolder
{
public:
    // The folder at `path` (the current folder when empty).
    static Result<SystemFolder, int> open(const QString &path);

    // The folder `name` in this one, made when missing; another run or thread may make it first.
    Result<SystemFolder, int> subfolder(const QByteArray &name) const;

    SystemFolder(SystemFolder &&other) noexcept;
    SystemFolder &operator=(SystemFolder &&other) noexcept;
    SystemFolder(const SystemFolder &) = delete;
    SystemFolder &operator=(const SystemFolder &) = delete;
    ~SystemFolder();

    Result<FileStatus, int> status() const;
    Result<FileStatus, int> statusAt(const QByteArray &name) const;

    // A new file at `name` for writing, where nothing stands yet, with `permissions` less the
    // umask; its descriptor, closed on exec, or the error number (EEXIST when taken).
    Result<Descriptor, int> createFile(const QByteArray &name, quint32 permissions) const;

    // A new file in the folder without a name, for writing, with `permissions` less the umask,
    // where the system has such files; an error number where it has none.
    Result<Descriptor, int> createUnnamedFile(quint32 permissions) const;

    // Gives the open, unnamed file `descriptor` the name `name`, where nothing stands yet.
    int linkAs(int descriptor, const QByteArray &name) const;

    // Puts the entry `from` in place of `to`, at once: whatever stood at `to` is replaced.
    int rename(const QByteArray &from, const QByteArray &to) const;

    int remove(const QByteArray &name) const;

    // Calls `found` with the name of every entry, "." and ".." too where the system lists them.
    void forEachName(const std::function<void(const QByteArray &name)> &found) const;

    // Whether the folder's file system, as a whole, takes names that differ only in case as one.
    bool onFoldingFileSystem() const;

private:
    struct Handle;
    explicit SystemFolder(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle;
};

// Gives the open file `descriptor` the permission bits `permissions`; 0 or the error number.
int setPermissions(int descriptor, quint32 permissions);
