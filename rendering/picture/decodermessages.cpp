// SPDX-License-Identifier: MIT
#include "rendering/picture/decodermessages.h"

#include <QString>
#include <QtGlobal>

#include <tiffio.h>

#include <atomic>
#include <cstring>

namespace {

// Filters the decoders' messages out of the process's logging. silenceDecoderMessages() removes
// libtiff's handlers and installs dropDecoderMessages() as Qt's, which hands whatever it does not
// drop to the earlier handler kept in `passedOn`.
std::atomic<QtMessageHandler> passedOn{nullptr};

void dropDecoderMessages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.startsWith(QLatin1String("libpng ")) ||
        (context.category && std::strcmp(context.category, "qt.gui.imageio") == 0))
        return;
    if (const QtMessageHandler next = passedOn.load())
        next(type, context, text);
}

} // namespace

void silenceDecoderMessages()
{
    // A static's initializer runs once, even with several threads calling. Installing twice would
    // store dropDecoderMessages() as its own successor, and it would call itself without end.
    static const bool silenced = [] {
        TIFFSetWarningHandler(nullptr);
        TIFFSetErrorHandler(nullptr);
        passedOn = qInstallMessageHandler(&dropDecoderMessages);
        return true;
    }();
    Q_UNUSED(silenced)
}
