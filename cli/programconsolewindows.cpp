// SPDX-License-Identifier: MIT
#include "cli/programconsole.h"

#include <memory>

#include <windows.h>

#include <shellapi.h>

namespace {

struct LocalDeleter
{
    void operator()(LPWSTR *arguments) const { LocalFree(arguments); }
};

} // namespace

QStringList programArguments(int argc, char *argv[])
{
    int count = 0;
    const std::unique_ptr<LPWSTR, LocalDeleter> wide(CommandLineToArgvW(GetCommandLineW(), &count));
    QStringList arguments;
    if (!wide) {
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        return arguments;
    }
    for (int i = 0; i < count; ++i)
        arguments << QString::fromWCharArray(wide.get()[i]);
    return arguments;
}

// Without a console (the window's program, or output to a file alone) there is nothing to set,
// and the bytes stay UTF-8 as on every system.
ConsoleOutput::ConsoleOutput() : previous_code_page(GetConsoleOutputCP())
{
    if (previous_code_page != 0)
        SetConsoleOutputCP(CP_UTF8);
}

ConsoleOutput::~ConsoleOutput()
{
    if (previous_code_page != 0)
        SetConsoleOutputCP(previous_code_page);
}
