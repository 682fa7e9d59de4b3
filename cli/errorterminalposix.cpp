// SPDX-License-Identifier: MIT
#include "cli/errorterminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

// Standard error is asked itself, so redirecting standard output changes nothing.
bool errorsGoToTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

int errorTerminalColumns()
{
    winsize size{};
    // A width of 0 counts as unknown.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return 80;
    return size.ws_col;
}
