// SPDX-License-Identifier: MIT
// Loaded into the program under test, this counts how often it opens one file: every open of the
// path in NEWYEAR_COUNTED_FILE, as given, adds a byte to the file NEWYEAR_OPEN_COUNT.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using Open = int (*)(const char *, int, ...);
using OpenAt = int (*)(int, const char *, int, ...);

// The wrappers below read their optional argument through this. A caller passes a mode only when
// the open may create a file, and reading one that was not passed is undefined, so other opens get
// 0.
mode_t modeOf(int flags, va_list arguments)
{
    // O_TMPFILE contains the bit of O_DIRECTORY, so all its bits are compared: opening a plain
    // folder with O_DIRECTORY must not count as having a mode.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

// Runs before the real open, so an attempt that then fails is counted too. Paths are compared as
// strings: a relative and an absolute path to one file differ, and openat's folder plays no part.
// With either variable unset nothing is counted.
void count(const char *path)
{
    const char *counted = std::getenv("NEWYEAR_COUNTED_FILE");
    const char *tally = std::getenv("NEWYEAR_OPEN_COUNT");
    if (!counted || !tally || !path || std::strcmp(path, counted) != 0)
        return;
    // The next definition of openat is called directly, past the wrapper below, so that opening
    // the tally does not come back into count.
    const auto real = reinterpret_cast<OpenAt>(::dlsym(RTLD_NEXT, "openat"));
    // O_APPEND puts each byte at the current end, so several threads or processes do not overwrite
    // each other's. The size of the file is the count: three opens leave three bytes.
    const int file = real(AT_FDCWD, tally, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
        return;
    // A lost byte would make the count too low without a sign, so the program is stopped instead.
    if (::write(file, "o", 1) != 1)
        std::abort();
    ::close(file);
}

} // namespace

// The name is pasted in twice, as the C function that takes the library's place and, through
// #symbol, as the string under which dlsym finds the real one.
#define COUNTED_OPEN(symbol)                                                                       \
    extern "C" int symbol(const char *path, int flags, ...)                                        \
    {                                                                                              \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = modeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        count(path);                                                                               \
        return reinterpret_cast<Open>(::dlsym(RTLD_NEXT, #symbol))(path, flags, mode);             \
    }

#define COUNTED_OPENAT(symbol)                                                                     \
    extern "C" int symbol(int folder, const char *path, int flags, ...)                            \
    {                                                                                              \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = modeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        count(path);                                                                               \
        return reinterpret_cast<OpenAt>(::dlsym(RTLD_NEXT, #symbol))(folder, path, flags, mode);   \
    }

COUNTED_OPEN(open)
COUNTED_OPEN(open64)
COUNTED_OPENAT(openat)
COUNTED_OPENAT(openat64)
