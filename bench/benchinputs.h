// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The files the benchmark works on, written once into a folder that outlives the run.
struct BenchInputs
{
    QString hdPng;        // 1920 x 1080 RGB PNG
    QString smallPng;     // 320 x 180 RGB PNG
    QString uhdPng;       // 3840 x 2160 RGBA PNG
    QString photoJpeg;    // 6000 x 4000 photo-like JPEG
    QString hdJpeg;       // 1920 x 1080 photo-like JPEG
    QString uhdJpeg;      // 3840 x 2160 photo-like JPEG
    QString shortContent; // 12 lines of Chinese text
    QString longContent;  // 1,000,000 lines
    QString namedContent; // the 12 lines greeting {name}
    QString nameLine;     // its greeting line alone, then an empty closing line
    QString recipients;   // 1,000 names
    QString manyNames;    // 100,000 names
    QString tenThousandNames;
    QString oneName;
    QString font; // the sample font

    // Writes the pictures and content files into `folder`; empty paths when a write failed.
    static BenchInputs write(const QString &folder);
};
