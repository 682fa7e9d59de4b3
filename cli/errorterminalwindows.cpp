// SPDX-License-Identifier: MIT
#include "cli/errorterminal.h"

#include <windows.h>

// GetConsoleMode fails for a file or pipe, so its success marks a console.
bool errorsGoToTerminal()
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

int errorTerminalColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO console{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &console))
        return 80;
    // Both edges are inclusive: 0 to 119 makes 120 columns.
    const int columns = console.srWindow.Right - console.srWindow.Left + 1;
    return columns > 0 ? columns : 80;
}
