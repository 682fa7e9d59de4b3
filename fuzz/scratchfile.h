// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QTemporaryFile>

#include <cstddef>
#include <cstdint>

// A temporary file that each fuzz input overwrites, for code that reads files by path. It is
// removed when the fuzzer exits.
class ScratchFile
{
public:
    ScratchFile();

    // Replaces the file's bytes with `data`; false when the disk refused them.
    bool write(const std::uint8_t *data, std::size_t size);
    QString path() const { return file.fileName(); }

private:
    QTemporaryFile file;
};
