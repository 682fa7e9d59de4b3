// SPDX-License-Identifier: MIT
// Decodes one background picture as composition does and prints, in KiB, the process's peak
// memory before and after, then the pixels of the card it gives (0 for none). Given a second
// path, writes the card there as a PPM file.
#include "bench/peakmemory.h"
#include "rendering/inputfile.h"
#include "rendering/picture/background.h"

#include <QGuiApplication>

#include <iostream>

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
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
    std::cout << idle->peakKiB << ' ' << decoded->peakKiB << ' ' << pixels << '\n';
    return 0;
}
