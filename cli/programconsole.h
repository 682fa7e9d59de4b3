// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

// The program's arguments as they were typed. Windows hands `main` its arguments in the ANSI code
// page, which cannot hold every file name; its wide command line holds them all.
QStringList programArguments(int argc, char *argv[]);

// While it lives, the console the program was started in shows the UTF-8 lines the program
// prints; Windows' consoles otherwise read them in the OEM code page. The console is given back
// as it was, since it outlives the program.
class ConsoleOutput
{
public:
    ConsoleOutput();
    ~ConsoleOutput();
    ConsoleOutput(const ConsoleOutput &) = delete;
    ConsoleOutput &operator=(const ConsoleOutput &) = delete;

private:
    // Read on Windows alone.
    [[maybe_unused]] unsigned int previous_code_page = 0;
};
