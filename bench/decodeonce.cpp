// SPDX-License-Identifier: MIT
// Decodes one picture with QImageReader and exits: what reading the picture alone costs a fresh
// process, the floor of a whole card made by a fresh process.
#include <QImage>
#include <QImageReader>
#include <QString>

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    const QImage picture = reader.read();
    return picture.isNull() ? 1 : 0;
}
