// SPDX-License-Identifier: MIT
#pragma once

#include "rendering/output/jpegblocklayout.h"
#include "rendering/output/jpegentropy.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A background's JPEG file as the cards drawn on it copy it: its header, its entropy-coded data
// without the stuffing, where each MCU's bits begin and each component's DC after each MCU. A
// card then costs the coding of the MCUs it changes, and of an MCU after them whose DC
// differences no longer hold, plus a copy of the rest. Read by many threads at once.
class BackgroundEntropy
{
public:
    // Codes the blocks `rows`, laid out as `layout`, again and keeps the result when it is the
    // very data of `file`, their JPEG file; nothing when it is not, or `file` is one whose data
    // this coder does not follow.
    static std::optional<BackgroundEntropy> read(const QByteArray &file, const BlockLayout &layout,
                                                 const BlockRows &rows);

    // The block of a changed MCU: `changed` its place among the changed MCUs, then its component
    // and its block across and down within the MCU. Called only for blocks within the card.
    using ChangedBlock = std::function<const JCOEF *(std::size_t changed, std::size_t component,
                                                     int down, int across)>;

    // Writes into `out` the JPEG file of a card that is the background but for the MCUs
    // `changed`, in ascending order, whose blocks `changedBlock` gives; `background` holds the
    // background's blocks. `writer`, a stuffed one, holds the coded data meanwhile. False with
    // `error` set when writing failed, `out` then holding part of a file; false with `error`
    // empty and nothing written when a changed block has no code.
    bool writeCard(const std::vector<int> &changed, const ChangedBlock &changedBlock,
                   const BlockLayout &layout, const BlockRows &background, EntropyWriter &writer,
                   QIODevice &out, QString &error) const;

private:
    // Copies the data of MCUs `from` to `to` into `writer`: the ends bit by bit, the bytes between
    // them from the stuffed copy whose bits lie where the writer's next ones go.
    void copyMcus(EntropyWriter &writer, int from, int to) const;

    // Makes the stuffed copy of the data for `phase`.
    void shift(int phase);

    // The data stuffed after `phase` bits, and where the byte holding each MCU's first bit lies.
    struct Shifted
    {
        std::vector<unsigned char> stuffed;
        std::vector<std::uint32_t> mcuBytes;
    };

    QByteArray header; // up to the coded data
    JpegScan scan;
    std::vector<unsigned char> data;   // the coded data unstuffed, 8 zero bytes after it
    std::vector<std::uint64_t> starts; // the first bit of each MCU, and of the end
    std::vector<int> dcAfter;          // per MCU, per component
    std::array<Shifted, 8> shifted;    // by phase
};
