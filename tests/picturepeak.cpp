// SPDX-License-Identifier: MIT
// Decodes one background picture as composition does and prints, in KiB, the process's peak
// memory before and after, then the pixels of the card it gives (0 for none). Given a second
// path, writes the card there as a PPM file. With --address-space first, the peaks are of the
// address space asked for, which shows an allocation that is never touched: zeroed memory fresh
// from the kernel is not resident until written.
#include "bench/peakmemory.h"
#include "rendering/picture/background.h"
#include "rendering/support/inputfile.h"

#include <QGuiApplication>

#include <iostream>
#include <string_view>

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const bool addressSpace = argc > 1 && argv[1] == std::string_view("--address-space");
    if (addressSpace) {
        --argc;
        ++argv;
    }
    if (argc != 2 && argc != 3)
        return 2;
    const std::optional<ResidentMemory> idle = residentMemory();
    qint64 pixels = 0;
    if (InputResult<std::unique_ptr<QFile>> file = openInputFile(QString::fromLocal8Bit(argv[1]))) {
        InputResult<QImage> canvas = decodeBackground(**file);
        if (canvas) {
            const InputResult<QImage> card = inRgb888(std::move(*canvas));
            if (card)
                pixels = qint64(card->width()) * card->height();
            if (card && argc == 3 && !card->save(QString::fromLocal8Bit(argv[2]), "PPM"))
                return 1;
        }
    }
    const std::optional<ResidentMemory> decoded = residentMemory();
    if (!idle || !decoded)
        return 1;
    if (addressSpace)
        std::cout << idle->addressPeakKiB << ' ' << decoded->addressPeakKiB << ' ' << pixels
                  << '\n';
    else
        std::cout << idle->peakKiB << ' ' << decoded->peakKiB << ' ' << pixels << '\n';
    return 0;
}
