// SPDX-License-Identifier: MIT
#pragma once

// Where the DCT blocks of a JPEG card lie, for the encoders of this room.

#include "rendering/support/jpeglibrary.h"

#include <vector>

// Where one component's blocks lie: how many the picture has (dummy blocks past its edges not
// counted) and how many one MCU holds.
struct ComponentShape
{
    int widthInBlocks;
    int heightInBlocks;
    int blocksAcross;
    int blocksDown;

    bool sameSampling(const ComponentShape &other) const
    {
        return blocksAcross == other.blocksAcross && blocksDown == other.blocksDown;
    }
};

// The components in the order of the frame, which is the order of the card's one scan.
struct BlockLayout
{
    std::vector<ComponentShape> components;
    int mcuWidth = 0; // in pixels
    int mcuHeight = 0;
    int mcuColumns = 0;
    int mcuRows = 0;
};

// One pointer per row of blocks of each component.
using BlockRows = std::vector<std::vector<JBLOCKROW>>;
