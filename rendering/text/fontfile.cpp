// SPDX-License-Identifier: MIT
#include "rendering/text/fontfile.h"

#include "rendering/support/inputfile.h"
#include "rendering/support/systemfile.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Real fonts, CJK collections included, stay well below this.
constexpr qint64 largestFontBytes = qint64(256) << 20;

// The descriptor with its size and times as they are now.
bool stampOf(int descriptor, FontFile::Opened &stamp, bool &linked)
{
    const Result<FileStatus, int> status = descriptorStatus(descriptor);
    if (!status)
        return false;
    stamp = {descriptor, status->size, status->modifiedNs, status->changedNs};
    // A descriptor whose file has lost its last name reports zero links, which unchanged() needs
    // to tell a replaced file from an altered one.
    linked = status->links > 0;
    return true;
}

} // namespace

FontFile::FontFile(const Opened &opened) : opened(opened), openedSize(opened.size)
{}

FontFile::~FontFile()
{
    // Each FontFile owns its descriptor alone; one made by heldInMemory() has a duplicate, so
    // closing either leaves the other open.
    closeDescriptor(opened.descriptor);
}

InputResult<std::shared_ptr<const FontFile>> FontFile::open(const QString &path)
{
    InputResult<std::unique_ptr<QFile>> file = openInputFile(path);
    if (!file)
        return file.failure();
    // The descriptor outlives the QFile that checked it.
    Descriptor descriptor(duplicateDescriptor((*file)->handle()));
    if (descriptor.get() < 0)
        return CardProblem::Unreadable;
    Opened stamp{};
    bool linked = true;
    // Stamped through the descriptor rather than the path, which another file may have taken over
    // by now.
    if (!stampOf(descriptor.get(), stamp, linked))
        return CardProblem::Unreadable;
    // No empty file gets past here, so empty `held` can only mean that nothing is held, and the
    // upper limit keeps the size within heldInMemory()'s cast to int.
    if (stamp.size <= 0 || stamp.size > largestFontBytes)
        return CardProblem::NotAFont;
    descriptor.release();
    return std::shared_ptr<const FontFile>(std::make_shared<FontFile>(stamp));
}

std::shared_ptr<const FontFile> FontFile::heldInMemory() const
{
    try {
        QByteArray bytes(int(openedSize), Qt::Uninitialized);
        // The check must follow the read, or a change made while reading would go unnoticed.
        if (read(0, reinterpret_cast<unsigned char *>(bytes.data()), openedSize) != openedSize ||
            !unchanged())
            return nullptr;
        // Held bytes still need an open descriptor, as unchanged() asks it for the file's status.
        const int descriptor = duplicateDescriptor(opened.descriptor);
        if (descriptor < 0)
            return nullptr;
        // Keeps the first open's times, so a change since then still shows.
        Opened copy = opened;
        copy.descriptor = descriptor;
        auto inMemory = std::make_shared<FontFile>(copy);
        inMemory->held = std::move(bytes);
        return inMemory;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

const unsigned char *FontFile::heldBytes() const
{
    return held.isEmpty() ? nullptr : reinterpret_cast<const unsigned char *>(held.constData());
}

qint64 FontFile::read(qint64 offset, unsigned char *buffer, qint64 count) const
{
    if (!held.isEmpty()) {
        // With 1000 bytes held, 200 asked for at 900 give 100, and at 1200 the negative remainder
        // becomes 0.
        const qint64 available = std::clamp<qint64>(openedSize - offset, 0, count);
        if (available == 0)
            return 0;
        std::memcpy(buffer, held.constData() + offset, std::size_t(available));
        return available;
    }
    return readAt(opened.descriptor, offset, buffer, count);
}

bool FontFile::unchanged() const
{
    Opened now{};
    bool linked = true;
    // A status that cannot be had counts as a change.
    if (!stampOf(opened.descriptor, now, linked))
        return false;
    // Replacing the file by renaming another over it changes only the old one's change time,
    // as its last link goes; its bytes stay what they were.
    return now.size == opened.size && now.modifiedNs == opened.modifiedNs &&
           (now.changedNs == opened.changedNs || !linked);
}
