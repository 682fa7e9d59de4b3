// SPDX-License-Identifier: MIT
// Writes the picture target's seeds: one small picture in every format that Qt writes here,
// with the pixel layouts that decoding converts differently. Run once from the repository root:
// build/fuzz/fuzz/make_picture_seeds fuzz/corpus/picture

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTextStream>

namespace {

QImage gradient(QImage::Format format)
{
    QImage picture(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 36, y * 60, 200 - x * 20, x == 0 ? 0 : 255 - y * 40));
    }
    return picture.convertToFormat(format);
}

// Qt reads GIF but cannot write it: a 2 x 1 picture, LZW-coded by hand.
const char twoPixelGif[] = "GIF89a\x02\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff"
                           "\x21\xf9\x04\x01\x00\x00\x01\x00"
                           "\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00\x3b";

// Nor TGA: 2 x 1, uncompressed, 24 bits, rows bottom-up, with the version 2 footer that Qt's
// reader looks for and a one-byte image ID (without one, content detection takes it for a cursor).
const char twoPixelTga[] =
    "\x01\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x01\x00\x18\x00"
    "I\x00\x00\xff\xff\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00TRUEVISION-XFILE.";

const char smallSvg[] = "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='6'>"
                        "<rect x='1' y='1' width='5' height='3' fill='red' opacity='0.5'/></svg>";

bool writeBytes(const QString &path, const char *bytes, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes, size) == size;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: make_picture_seeds DIRECTORY\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    for (const QByteArray &format : QImageWriter::supportedImageFormats()) {
        // Aliases would only write the same bytes again.
        if (format == "jpeg" || format == "tif")
            continue;
        const QString name = out.filePath(QStringLiteral("rgb.") + QString::fromLatin1(format));
        ok &= gradient(QImage::Format_RGB32).save(name, format.constData());
    }
    ok &= gradient(QImage::Format_ARGB32).save(out.filePath(QStringLiteral("alpha.png")), "PNG");
    ok &= gradient(QImage::Format_Grayscale8).save(out.filePath(QStringLiteral("gray.png")), "PNG");
    ok &= gradient(QImage::Format_Grayscale16)
              .save(out.filePath(QStringLiteral("gray16.png")), "PNG");
    ok &= gradient(QImage::Format_RGBA64).save(out.filePath(QStringLiteral("rgba64.png")), "PNG");
    ok &=
        gradient(QImage::Format_Indexed8).save(out.filePath(QStringLiteral("palette.png")), "PNG");
    ok &= gradient(QImage::Format_Mono).save(out.filePath(QStringLiteral("mono.png")), "PNG");
    ok &= gradient(QImage::Format_ARGB32).save(out.filePath(QStringLiteral("alpha.tiff")), "TIFF");
    ok &= gradient(QImage::Format_ARGB32).save(out.filePath(QStringLiteral("alpha.webp")), "WEBP");
    ok &=
        gradient(QImage::Format_Indexed8).save(out.filePath(QStringLiteral("palette.bmp")), "BMP");
    ok &= writeBytes(out.filePath(QStringLiteral("two-pixels.gif")), twoPixelGif,
                     sizeof twoPixelGif - 1);
    // The literal's own NUL ends the TGA footer.
    ok &=
        writeBytes(out.filePath(QStringLiteral("two-pixels.tga")), twoPixelTga, sizeof twoPixelTga);
    ok &= writeBytes(out.filePath(QStringLiteral("small.svg")), smallSvg, sizeof smallSvg - 1);
    return ok ? 0 : 1;
}
