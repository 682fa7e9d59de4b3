// SPDX-License-Identifier: MIT
#pragma once

#include "cli/cardbatch.h"
#include "rendering/output/outputfolder.h"

#include <ctime>

// Removes from `folder` the files left under the temporary names of `cards` by an earlier run
// that was killed while writing them: regular files named as a card's temporary name would be,
// last changed before `runStart`. Returns how many were removed.
int removeStaleTemporaries(const OutputFolder &folder, const CardSource &cards,
                           const timespec &runStart);
