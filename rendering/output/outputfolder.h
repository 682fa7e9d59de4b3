// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/result.h"
#include "rendering/support/systemfolder.h"

#include <QByteArray>
#include <QString>

// A folder held open while cards are written into it. Files are made relative to it, so that a
// path that comes to name another folder meanwhile cannot send a card elsewhere.
class OutputFolder
{
public:
    // The folder at `path` (the current folder when empty), or the system's error number.
    static Result<OutputFolder, int> open(const QString &path);

    // The folder `name` in this one, made when missing, or the system's error number: a link
    // standing at the name is never followed.
    Result<OutputFolder, int> subfolder(const QByteArray &name) const;

    const SystemFolder &system() const { return folder; }

    // Whether a regular file, not a link to one, stands at `name` in the folder.
    bool holdsFile(const QByteArray &name) const;

    // Whether the folder's file system takes names that differ only in case as one: asked of the
    // folder itself by making a file and looking it up in capitals, else known by the file
    // system's type where the folder cannot be written.
    bool foldsCase() const;

private:
    explicit OutputFolder(SystemFolder folder) : folder(std::move(folder)) {}
    SystemFolder folder;
};
