// SPDX-License-Identifier: MIT
#include "window/inputkind.h"

#include "rendering/picture/pictureformat.h"
#include "rendering/support/inputfile.h"

#include <QImageReader>

namespace {

// The tags that open TrueType, OpenType and their collections, and WOFF.
bool startsAsFont(const QByteArray &head)
{
    for (const char *tag : {"\x00\x01\x00\x00", "OTTO", "true", "typ1", "ttcf", "wOFF", "wOF2"}) {
        if (head == QByteArray::fromRawData(tag, 4))
            return true;
    }
    return false;
}

} // namespace

CardInput inputKindOf(const QString &path)
{
    // As the desktop's type for card texts matches names, in any case.
    if (path.endsWith(QLatin1String(".card"), Qt::CaseInsensitive))
        return CardInput::Content;
    const InputResult<std::unique_ptr<QFile>> file = openInputFile(path);
    if (!file)
        return CardInput::Content;
    if (startsAsFont((*file)->peek(4)))
        return CardInput::Font;
    // A format named by its signature needs no reader, which would load every image plugin.
    if (!pictureFormatOf((*file)->peek(8)).isEmpty())
        return CardInput::Background;
    QImageReader reader(file->get());
    reader.setDecideFormatFromContent(true);
    return reader.canRead() ? CardInput::Background : CardInput::Content;
}
