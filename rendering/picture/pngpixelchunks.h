// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/support/cardfailure.h"

#include <QIODevice>

#include <memory>
#include <vector>

// A PNG as Qt's reader is to see it for a card: only the chunks that make its pixels, its
// resolution and its colour space. Text, transparency (the card keeps the colour under it) and
// every other chunk are left out unread, however long they say they are, so that no decoder
// allocates for them and no card carries them. Read-only, over the picture it was made from.
class PngPixelChunks : public QIODevice
{
public:
    // The chunks of the PNG at `picture`'s position, which must outlive the device; a refusal
    // when a critical chunk is one no decoder knows or longer than any such chunk is, or when
    // there are more chunks besides the image data than any picture is written with. Leaves
    // `picture` where it was.
    static InputResult<std::unique_ptr<PngPixelChunks>> open(QIODevice &picture);

    bool isSequential() const override;
    qint64 size() const override;
    bool seek(qint64 pos) override;

    // Where the bytes of the device lie in the picture, in the order they are read.
    struct Span
    {
        qint64 from; // in the picture
        qint64 length;
    };
    PngPixelChunks(QIODevice &picture, std::vector<Span> spans);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    QIODevice &picture;
    std::vector<Span> spans;
    std::vector<qint64> starts; // of each span, in the device
    qint64 length = 0;
};
