// SPDX-License-Identifier: MIT
#pragma once

#include "cli/cardfilenames.h"
#include "rendering/output/outputfolder.h"
#include "rendering/support/result.h"

#include <QString>

#include <functional>

// Where the manifest of a list's cards goes: its folder, held open from before the first card
// until it is written, and its name there.
struct ManifestTarget
{
    OutputFolder folder;
    QString fileName;
};

// The manifest `path` of a run that reads its list from `listPath`, or the line saying why it
// cannot be written there: its folder cannot be opened, a folder, device, FIFO or socket stands
// at it, or it is the list itself.
Result<ManifestTarget, QString> manifestTarget(const QString &path, const QString &listPath);

// Whether the manifest would be written over one of `count` files in `cardFolder`, named by
// `fileNameAt`, with names compared as `match` says.
bool manifestIsCard(const ManifestTarget &manifest, const OutputFolder &cardFolder,
                    std::size_t count, const std::function<QString(std::size_t)> &fileNameAt,
                    NameMatch match);
