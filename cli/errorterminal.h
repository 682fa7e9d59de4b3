// SPDX-License-Identifier: MIT
#pragma once

// Whether the standard error stream is a terminal, which shows a progress line in place.
bool errorsGoToTerminal();

// The width of the terminal on the standard error stream, asked anew since it may be resized;
// 80 where it does not say.
int errorTerminalColumns();
