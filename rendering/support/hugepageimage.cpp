// SPDX-License-Identifier: MIT
#include "rendering/support/hugepageimage.h"

#include "rendering/support/systemmemory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace {

// Below two huge pages, ordinary memory: the kernel's fresh huge pages may never have been
// touched, and clearing them can cost more than the page faults they save on a small picture.
constexpr std::size_t smallestMapped = 2 * hugePageSize;

std::atomic<MemoryAdvice> advise{&askForHugePages};

// The mappings alive, by the address their pixels start at, with how many pictures use each: a
// picture packed to RGB888 takes over its RGB32 memory.
struct Mapping
{
    std::size_t length;
    int users;
};

class Mappings
{
public:
    void add(void *start, std::size_t length)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        live[start] = {length, 1};
    }

    bool contains(const void *start)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return live.count(start) != 0;
    }

    void use(void *start)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ++live.at(start).users;
    }

    void release(void *start)
    {
        std::size_t length = 0;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            const auto found = live.find(start);
            if (found == live.end() || --found->second.users > 0)
                return;
            length = found->second.length;
            live.erase(found);
        }
        // The kernel may take the spare's pages back whenever it needs them; advised before
        // anyone can take it up again, so that no picture written there is lost.
        letPagesGo(start, length);
        Spare dropped;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            dropped = std::exchange(spare, Spare{start, length});
        }
        if (dropped.start)
            givePagesBack(dropped.start, dropped.length);
    }

    // The mapping last let go when it fits `length` without wasting half of itself; nothing
    // otherwise.
    void *reuse(std::size_t length)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!spare.start || spare.length < length || spare.length / 2 > length)
            return nullptr;
        void *start = spare.start;
        live[start] = {spare.length, 1};
        spare = {};
        return start;
    }

private:
    // Memory used again costs no page faults; in a virtual machine a fresh huge page can take
    // many times as long as one in use.
    struct Spare
    {
        void *start = nullptr;
        std::size_t length = 0;
    };

    std::mutex mutex;
    std::unordered_map<const void *, Mapping> live;
    Spare spare;
};

Mappings &mappings()
{
    static Mappings all;
    return all;
}

void releaseMapping(void *start)
{
    mappings().release(start);
}

qint64 rowBytes(int width, QImage::Format format)
{
    // Qt's own rows: whole 32-bit words.
    const int bits = QImage::toPixelFormat(format).bitsPerPixel();
    return (qint64(width) * bits + 31) / 32 * 4;
}

// Memory for `bytes` in whole huge pages, the spare's if it fits; null when none can be had.
void *takeHugePages(std::size_t bytes)
{
    const std::size_t length = (bytes + hugePageSize - 1) & ~(hugePageSize - 1);
    void *start = mappings().reuse(length);
    if (start)
        return start;
    start = takePages(length);
    if (!start)
        return nullptr;
    // Refused advice leaves ordinary pages, which work the same.
    advise.load()(start, length);
    mappings().add(start, length);
    return start;
}

} // namespace

void HugePageRelease::operator()(uchar *start) const
{
    if (mapped)
        releaseMapping(start);
    else
        std::free(start);
}

HugePageBytes hugePageBytes(std::size_t length)
{
    if (length == 0 || length > std::size_t(std::numeric_limits<qint64>::max() / 2))
        return nullptr;
    if (length < smallestMapped)
        return HugePageBytes(static_cast<uchar *>(std::malloc(length)), HugePageRelease{false});
    return HugePageBytes(static_cast<uchar *>(takeHugePages(length)), HugePageRelease{true});
}

QImage hugePageImage(int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0 || format == QImage::Format_Invalid)
        return {};
    const qint64 stride = rowBytes(width, format);
    if (stride > std::numeric_limits<int>::max() ||
        stride * height > std::numeric_limits<qint64>::max() / 2)
        return {};
    if (std::size_t(stride) * std::size_t(height) < smallestMapped)
        return QImage(width, height, format);
    void *start = takeHugePages(std::size_t(stride) * std::size_t(height));
    if (!start)
        return {};
    QImage image(static_cast<uchar *>(start), width, height, stride, format, &releaseMapping,
                 start);
    if (image.isNull())
        releaseMapping(start);
    return image;
}

void copyPictureMetadata(const QImage &from, QImage &to)
{
    to.setDotsPerMeterX(from.dotsPerMeterX());
    to.setDotsPerMeterY(from.dotsPerMeterY());
    for (const QString &key : from.textKeys())
        to.setText(key, from.text(key));
}

bool ownsHugePages(const QImage &image)
{
    return !image.isNull() && image.isDetached() && mappings().contains(image.constBits());
}

bool packAsRgb888(QImage &image)
{
    if (image.format() != QImage::Format_RGB32 || !ownsHugePages(image))
        return false;
    // bits() would copy a picture over foreign memory; this one is ours and unshared.
    auto *start = const_cast<uchar *>(image.constBits());
    const int width = image.width();
    const int height = image.height();
    const qint64 from = image.bytesPerLine();
    const qint64 to = rowBytes(width, QImage::Format_RGB888);
    // Every packed pixel lands at or before where it was read from, so one pass forward works.
    for (int y = 0; y < height; ++y) {
        const auto *pixel = reinterpret_cast<const QRgb *>(start + y * from);
        uchar *rgb = start + y * to;
        for (int x = 0; x < width; ++x, rgb += 3) {
            const QRgb value = pixel[x];
            rgb[0] = uchar(qRed(value));
            rgb[1] = uchar(qGreen(value));
            rgb[2] = uchar(qBlue(value));
        }
    }
    mappings().use(start);
    QImage packed(start, width, height, to, QImage::Format_RGB888, &releaseMapping, start);
    if (packed.isNull()) {
        releaseMapping(start);
        return false;
    }
    copyPictureMetadata(image, packed);
    image = std::move(packed);
    return true;
}

MemoryAdvice setMemoryAdvice(MemoryAdvice advice)
{
    return advise.exchange(advice);
}
