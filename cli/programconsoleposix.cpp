// SPDX-License-Identifier: MIT
#include "cli/programconsole.h"

// A terminal takes the bytes as they come, in the locale's encoding.
QStringList programArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

ConsoleOutput::ConsoleOutput() = default;

ConsoleOutput::~ConsoleOutput() = default;
