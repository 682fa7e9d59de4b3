// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/result.h"

// Which input of a composition could not be used.
enum class CardInput
{
    Content,
    Background,
    Font,
    Color,
};

// What was wrong with it.
enum class CardProblem
{
    Missing,        // nothing at the path, a dangling link, or an empty path
    Folder,         // the path names a folder
    NotRegularFile, // a device, a FIFO or a socket
    Unreadable,     // no permission, or reading failed
    NotAPicture,    // no picture format this program reads, or a damaged picture
    PictureTooLarge,
    NotAFont,
    UnknownColor,
    OutOfMemory,
    LineTooLong, // content with a line longer than is ever read
};

struct CardFailure
{
    CardInput input;
    CardProblem problem;
};

template <typename T> using CardResult = Result<T, CardFailure>;
template <typename T> using InputResult = Result<T, CardProblem>;
