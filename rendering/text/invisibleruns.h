// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/text/cutline.h"

// Cuts every run of zero-width spaces, joiners and non-joiners, word joiners, soft hyphens,
// byte-order marks and variation selectors to one of each kind, keeping the run's last joiner
// or non-joiner beside the character it joins to, and only the first variation selector, the
// one that can apply. Shaping time grows with the square of such a run; what is cut draws
// nothing and changes no neighbour.
CollapsedLine collapseInvisibleRuns(const QString &line);
