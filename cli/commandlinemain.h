// SPDX-License-Identifier: MIT
#pragma once

#include "cli/commandline.h"

// Carries out what the arguments ask for other than the window, with an application object that
// needs no display, and returns the exit status: 0 done, 1 a card could not be made or written,
// 2 the arguments could not be used.
int runCommandLine(const CommandLine &command, int &argc, char **argv);

// The same with the application object that already exists, as the window's has.
int answerCommandLine(const CommandLine &command);
