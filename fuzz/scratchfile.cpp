// SPDX-License-Identifier: MIT
#include "fuzz/scratchfile.h"

#include <QByteArray>

#include <limits>

// Keeps one temporary file open for its whole life and rewrites it from the start for each input;
// a failed open surfaces as write returning false.
ScratchFile::ScratchFile()
{
    file.open();
}

bool ScratchFile::write(const std::uint8_t *data, std::size_t size)
{
    if (!file.isOpen() || size > std::size_t(std::numeric_limits<qint64>::max()))
        return false;
    if (!file.resize(0) || !file.seek(0))
        return false;
    const auto length = static_cast<qint64>(size);
    return file.write(reinterpret_cast<const char *>(data), length) == length && file.flush();
}
