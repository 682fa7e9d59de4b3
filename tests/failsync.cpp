// SPDX-License-Identifier: MIT
// Loaded into the program under test, this makes the system refuse some syncs as a failing disk
// does: the syncs numbered in NEWYEAR_FAILED_SYNCS (from 1, comma-separated, counted over fsync
// and fdatasync alike) fail with EIO.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

std::atomic<long> syncs{0};

// Whether the sync numbered `number` is one to fail.
bool fails(long number)
{
    const char *listed = std::getenv("NEWYEAR_FAILED_SYNCS");
    for (const char *at = listed; at && *at;) {
        char *end = nullptr;
        if (std::strtol(at, &end, 10) == number)
            return true;
        at = *end == ',' ? end + 1 : nullptr;
    }
    return false;
}

using Sync = int (*)(int);

int synced(const char *symbol, int descriptor)
{
    if (fails(++syncs)) {
        errno = EIO;
        return -1;
    }
    return reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, symbol))(descriptor);
}

} // namespace

extern "C" int fsync(int descriptor)
{
    return synced("fsync", descriptor);
}

extern "C" int fdatasync(int descriptor)
{
    return synced("fdatasync", descriptor);
}
