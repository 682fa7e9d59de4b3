// SPDX-License-Identifier: MIT
#include "bench/benchinputs.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <cmath>
#include <cstdint>

namespace {

// A small deterministic generator, so every run measures the same bytes.
class Noise
{
public:
    // The remainder lies in 0 to 2 * amplitude, so the result covers both ends of the range: for
    // amplitude 6 it is 0 to 12 less 6, that is -6 to 6. An amplitude of 0 gives 0.
    int next(int amplitude)
    {
        // Each shift-and-xor can be undone, so a state other than zero cannot turn into zero here.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return int(state % std::uint64_t(2 * amplitude + 1)) - amplitude;
    }

private:
    // Must not be zero: the shifts would keep it there and each value would be -amplitude.
    std::uint64_t state = 0x9e3779b97f4a7c15u;
};

// Noise can carry a channel past a byte, and the cast to uchar would wrap: a blue of 260 would be
// stored as 4 instead of 255.
int clampChannel(int value)
{
    return value < 0 ? 0 : value > 255 ? 255 : value;
}

// Smooth light that changes over the whole frame, a few soft round shapes and sensor-like noise:
// roughly what a phone photo gives an encoder to do.
QImage photoLike(int width, int height, QImage::Format format, int noise)
{
    QImage picture(width, height, format);
    // Starts from the same seed for each picture, so one picture's bytes don't depend on which
    // were made before it.
    Noise random;
    const bool alpha = format == QImage::Format_ARGB32;
    for (int y = 0; y < height; ++y) {
        uchar *row = picture.scanLine(y);
        const double v = double(y) / height;
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width;
            const double shape = std::sin(u * 9.0) * std::cos(v * 7.0);
            // The three draws are separate statements to fix their order; moving one would change
            // the picture's bytes.
            const int red = int(120 + 90 * v + 40 * shape) + random.next(noise);
            const int green = int(80 + 100 * u * v + 30 * shape) + random.next(noise);
            const int blue = int(200 - 120 * v - 50 * shape) + random.next(noise);
            if (alpha) {
                // The sine term stays within 0 to 1, so this needs no clamping: the top left pixel
                // gets int(127.5), 127.
                const int opacity = int(255 * (0.5 + 0.5 * std::sin(u * 5.0 + v * 3.0)));
                reinterpret_cast<QRgb *>(row)[x] =
                    qRgba(clampChannel(red), clampChannel(green), clampChannel(blue), opacity);
            } else {
                row[3 * x] = uchar(clampChannel(red));
                row[3 * x + 1] = uchar(clampChannel(green));
                row[3 * x + 2] = uchar(clampChannel(blue));
            }
        }
    }
    return picture;
}

// Returns `path` as the sign of success and an empty string on failure. A quality of -1 leaves the
// choice to the format's default.
QString writePicture(const QString &path, const QImage &picture, const char *format, int quality)
{
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    return writer.write(picture) ? path : QString();
}

QString writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    return path;
}

QByteArray shortCard(const QString &greeted = QStringLiteral("朋友"))
{
    // The closing line has no line break, which keeps the text at 12 lines.
    return QStringLiteral("亲爱的%1：\n"
                          "新年快乐，万事如意！\n"
                          "愿你在新的一年里身体健康，\n"
                          "工作顺利，阖家幸福，\n"
                          "心想事成，笑口常开。\n"
                          "过去的一年感谢你的陪伴，\n"
                          "新的一年我们一起努力，\n"
                          "一起看山看海看星星，\n"
                          "一起吃饭喝茶聊天，\n"
                          "愿所有美好如约而至。\n"
                          "祝福你和你的家人，\n"
                          "你的老朋友敬上")
        .arg(greeted)
        .toUtf8();
}

QByteArray longCard(int lines)
{
    const QByteArray before = QStringLiteral("第").toUtf8();
    const QByteArray after = QStringLiteral("行：新年快乐，万事如意！\n").toUtf8();
    QByteArray text;
    // Seven bytes hold the digits of 1,000,000, so up to that count the text grows without
    // reallocating: 3 + 37 + 7 bytes a line, 47 MB for a million.
    text.reserve(lines * (before.size() + after.size() + 7));
    for (int i = 1; i <= lines; ++i)
        text += before + QByteArray::number(i) + after;
    text.chop(1); // no break after the closing line
    return text;
}

// Names, all different: a family name, then the index's other digits as given names, so that the
// first 1,000 have two or three characters, as most names do.
QByteArray recipientList(int count)
{
    const QString family = QStringLiteral("王李张刘陈杨黄赵吴周");
    const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋");
    QByteArray list;
    for (int i = 0; i < count; ++i) {
        // Index 123 takes family name 3, then given names 2 and 1, the lowest digit first: 刘娜芳.
        QString name = family.at(i % 10);
        int rest = i / 10;
        // The body runs before the test so that indexes below 10 get a given name too: 0 becomes
        // 王伟.
        do {
            name += given.at(rest % 10);
            rest /= 10;
        } while (rest > 0);
        list += name.toUtf8() + '\n';
    }
    return list;
}

} // namespace

BenchInputs BenchInputs::write(const QString &folder)
{
    const QDir dir(folder);
    BenchInputs inputs;
    // A failed write leaves only its own member empty and the rest are still attempted, so the
    // caller has to check the paths it needs.
    inputs.hdPng = writePicture(dir.filePath("hd.png"),
                                photoLike(1920, 1080, QImage::Format_RGB888, 6), "png", -1);
    inputs.smallPng = writePicture(dir.filePath("small.png"),
                                   photoLike(320, 180, QImage::Format_RGB888, 6), "png", -1);
    inputs.uhdPng = writePicture(dir.filePath("uhd.png"),
                                 photoLike(3840, 2160, QImage::Format_ARGB32, 6), "png", -1);
    inputs.photoJpeg = writePicture(dir.filePath("photo.jpg"),
                                    photoLike(6000, 4000, QImage::Format_RGB888, 10), "jpeg", 92);
    inputs.hdJpeg = writePicture(dir.filePath("hd.jpg"),
                                 photoLike(1920, 1080, QImage::Format_RGB888, 6), "jpeg", 92);
    inputs.uhdJpeg = writePicture(dir.filePath("uhd.jpg"),
                                  photoLike(3840, 2160, QImage::Format_RGB888, 6), "jpeg", 92);
    inputs.shortContent = writeText(dir.filePath("short.card"), shortCard());
    inputs.longContent = writeText(dir.filePath("long.card"), longCard(1'000'000));
    inputs.namedContent =
        writeText(dir.filePath("named.card"), shortCard(QStringLiteral("{name}")));
    // split drops the line break, so it is put back after the greeting.
    inputs.nameLine = writeText(dir.filePath("name-line.card"),
                                shortCard(QStringLiteral("{name}")).split('\n').first() + '\n');
    // A name depends on its index alone, so the shorter lists are the opening names of the longer
    // ones.
    inputs.recipients = writeText(dir.filePath("recipients.txt"), recipientList(1000));
    inputs.manyNames = writeText(dir.filePath("many-names.txt"), recipientList(100'000));
    inputs.tenThousandNames =
        writeText(dir.filePath("ten-thousand-names.txt"), recipientList(10'000));
    inputs.oneName = writeText(dir.filePath("one-name.txt"), recipientList(1));
    inputs.font = QStringLiteral(SAMPLE_FONT_PATH);
    return inputs;
}
