#pragma once

#include <QString>

#include <cstddef>
#include <optional>

// A regular file mapped read-only into memory; the mapping lives as long as this object.
// Opening never blocks: anything but a regular file is refused after a non-blocking open.
class MappedFile
{
public:
    static std::optional<MappedFile> open(const QString &path);

    MappedFile(MappedFile &&other) noexcept;
    MappedFile &operator=(MappedFile &&other) noexcept;
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;
    ~MappedFile();

    const unsigned char *data() const { return bytes; }
    std::size_t size() const { return length; }

private:
    MappedFile(const unsigned char *bytes, std::size_t length) : bytes(bytes), length(length) {}

    const unsigned char *bytes = nullptr;
    std::size_t length = 0;
};
