// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/output/outputfolder.h"

#include <QString>

#include <deque>
#include <memory>
#include <mutex>
#include <utility>

// The sub-folders of the output folder that numbered folders spread a list's cards over, opened
// or made as the cards need them, as the output folder is, but never through a link. The few
// last used stay open: cards are taken in order, so their folders come one after another. Every
// thread may ask at once.
class CardFolders
{
public:
    explicit CardFolders(const OutputFolder &outputFolder) : top(outputFolder) {}

    // The folder at `relative` under the output folder, its names separated by '/', or the
    // system's error number.
    Result<std::shared_ptr<const OutputFolder>, int> open(const QString &relative);

private:
    const OutputFolder &top;
    std::mutex mutex;
    std::deque<std::pair<QString, std::shared_ptr<const OutputFolder>>> recent;
};
