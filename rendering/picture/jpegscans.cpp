// SPDX-License-Identifier: MIT
#include "rendering/picture/jpegscans.h"

#include <vector>

namespace {

// Works out from a JPEG's headers how much coefficient memory decoding it takes, without decoding
// anything. The walk goes from marker to marker, keeps the sampling factors of the latest frame
// header, and decides at the first scan header. A scan with no frame before it, or a stream that
// breaks off earlier, gives zero. Sizes are computed in 64 bits from the frame's dimensions.
struct Component
{
    int horizontal; // sampling factors
    int vertical;
};

struct Frame
{
    qint64 width = 0;
    qint64 height = 0;
    bool progressive = false;
    std::vector<Component> components;
};

bool isStartOfFrame(quint8 marker)
{
    // The three codes left out lie in the range but start no frame: C4 holds Huffman tables, C8 is
    // reserved, CC sets arithmetic coding.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool standsAlone(quint8 marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

std::optional<Frame> frameOf(const QByteArray &segment, quint8 marker)
{
    if (segment.size() < 6)
        return std::nullopt;
    Frame frame;
    frame.height = bigEndian16(segment, 1);
    frame.width = bigEndian16(segment, 3);
    frame.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
    const int count = quint8(segment[5]);
    if (segment.size() < 6 + 3 * count)
        return std::nullopt;
    for (int i = 0; i < count; ++i) {
        const quint8 factors = quint8(segment[6 + 3 * i + 1]);
        // A factor of zero is raised to one, since blocks divides by it.
        frame.components.push_back({qMax(1, factors >> 4), qMax(1, factors & 0x0F)});
    }
    return frame;
}

// Width 100 at factor 1 of 2 gives 50 samples, so 7 blocks; at factor 2 of 2 it gives 13 blocks,
// rounded up to 14.
qint64 blocks(qint64 samples, int factor, int largest)
{
    const qint64 componentSamples = (samples * factor + largest - 1) / largest;
    const qint64 count = (componentSamples + 7) / 8;
    return (count + factor - 1) / factor * factor; // whole MCUs
}

qint64 coefficientBytes(const Frame &frame)
{
    int widest = 1;
    int tallest = 1;
    for (const Component &component : frame.components) {
        widest = qMax(widest, component.horizontal);
        tallest = qMax(tallest, component.vertical);
    }
    qint64 bytes = 0;
    for (const Component &component : frame.components)
        bytes += blocks(frame.width, component.horizontal, widest) *
                 blocks(frame.height, component.vertical, tallest) * 64 * 2;
    return bytes;
}

} // namespace

qint64 jpegCoefficientBytes(HeaderReader &headers)
{
    if (headers.bytesAt(0, 2) != QByteArray("\xFF\xD8", 2))
        return 0;
    std::optional<Frame> frame;
    for (qint64 offset = 2;;) {
        const QByteArray marker = headers.bytesAt(offset, 4);
        if (marker.size() < 2 || quint8(marker[0]) != 0xFF)
            return 0;
        const quint8 code = quint8(marker[1]);
        if (code == 0xFF) { // fill byte
            ++offset;
            continue;
        }
        if (standsAlone(code)) {
            offset += 2;
            continue;
        }
        if (marker.size() < 4 || code == 0xD9)
            return 0;
        const quint16 length = bigEndian16(marker, 2);
        if (length < 2)
            return 0;
        if (isStartOfFrame(code) || code == 0xDA) {
            const QByteArray segment = headers.bytesAt(offset + 4, length - 2);
            if (isStartOfFrame(code)) {
                frame = frameOf(segment, code);
            } else if (frame && !segment.isEmpty()) {
                // A sequential picture whose first scan names all components needs no store; three
                // components with one in that scan do.
                const bool oneScan =
                    !frame->progressive && quint8(segment[0]) >= frame->components.size();
                return oneScan ? 0 : coefficientBytes(*frame);
            } else {
                return 0;
            }
        }
        // The length counts its own two bytes but not the marker's two.
        offset += 2 + length;
    }
}
