// SPDX-License-Identifier: MIT
#include "window/windowdisplay.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <vector>

// A const at namespace scope is private to its source file unless declared extern first; the
// header's declaration gives this one its outside linkage.
const char noDisplayLine[] =
    "newyear-card: no display to open the window on; \"newyear-card render --help\" makes cards "
    "without one";

namespace {

// The value after the last of `option` (also written with two dashes), as Qt reads its options.
QString lastValueOf(const QStringList &arguments, const QString &option)
{
    QString value;
    // Starts after the program's name and stops before the last word, so an option with no value
    // behind it is ignored.
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        QString word = arguments.at(i);
        if (word.startsWith(QLatin1String("--")))
            word.remove(0, 1);
        // Stepping over the value keeps it from being read as an option. With "-platform xcb
        // --platform wayland" the second pair overwrites the first and "wayland" is returned.
        if (word == option)
            value = arguments.at(++i);
    }
    return value;
}

bool isX11(const QString &platform)
{
    return platform == QLatin1String("xcb");
}

bool isWayland(const QString &platform)
{
    return platform.startsWith(QLatin1String("wayland"));
}

// Where a Wayland client looks for its compositor, as libwayland does.
bool waylandSocketThere(const QProcessEnvironment &environment)
{
    // This variable carries an already open connection, so there is no path to look for.
    if (!environment.value(QStringLiteral("WAYLAND_SOCKET")).isEmpty())
        return true;
    QString name = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
    if (name.isEmpty())
        name = QStringLiteral("wayland-0");
    // An absolute name is used as it is; any other is looked for in the runtime folder, and
    // without that folder there is no socket to find.
    if (QDir::isAbsolutePath(name))
        return QFileInfo::exists(name);
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(name));
}

bool mayOpenOn(const QString &platform, const QStringList &arguments,
               const QProcessEnvironment &environment)
{
    // Only asks whether a display is named; a named one may still refuse the connection.
    if (isX11(platform))
        return !lastValueOf(arguments, QStringLiteral("-display")).isEmpty() ||
               !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    if (isWayland(platform))
        return waylandSocketThere(environment);
    return true;
}

// Qt's messages while the application starts, held until it is known whether it started.
struct HeldMessage
{
    // The log context holds bare pointers that need not outlive the handler's call, so the texts
    // are copied. context() points back into these copies and is valid only while this object
    // lives unchanged.
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;

    QMessageLogContext context() const
    {
        return {file.constData(), line, function.constData(), category.constData()};
    }
};

// Shared between openWindowApplication() and holdMessage(), because a message handler is a plain
// function and can carry no state of its own.
std::vector<HeldMessage> heldMessages;
QtMessageHandler qtHandler = nullptr;
bool displayPlatformTried = false;

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        heldMessages.push_back(
            {type, context.file, context.line, context.function, context.category, text});
        return;
    }
    // Qt found no platform that would start and aborts after this, with a core dump.
    if (displayPlatformTried) {
        // The held messages are dropped here, leaving this line alone on stderr.
        std::fprintf(stderr, "%s\n", noDisplayLine);
    } else {
        // No display was involved, so Qt's own messages explain the failure: the held ones in
        // order, then the fatal one.
        for (const HeldMessage &held : heldMessages)
            std::fprintf(stderr, "%s\n",
                         qPrintable(qFormatLogMessage(held.type, held.context(), held.text)));
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    }
    std::fflush(stderr);
    // Ends the process without abort's core dump and runs no exit handlers or static destructors.
    // It need not flush streams either, hence the flush before it.
    std::_Exit(1);
}

} // namespace

QStringList windowPlatforms(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QString names = lastValueOf(arguments, QStringLiteral("-platform"));
    if (names.isEmpty())
        names = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    if (names.isEmpty())
        names = environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland")
                    ? QStringLiteral("wayland;xcb")
                    : QStringLiteral("xcb");
    QStringList platforms;
    // Empty entries are skipped and options after a colon cut off: "wayland;;xcb:option" gives
    // "wayland" and "xcb".
    for (const QString &name : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        platforms << name.section(QLatin1Char(':'), 0, 0);
    return platforms;
}

bool hasDisplay(const QStringList &arguments, const QProcessEnvironment &environment)
{
    for (const QString &platform : windowPlatforms(arguments, environment))
        if (mayOpenOn(platform, arguments, environment))
            return true;
    return false;
}

// `argc` is a reference because QApplication keeps referring to it for as long as it lives.
std::unique_ptr<QApplication> openWindowApplication(int &argc, char **argv)
{
    QStringList arguments;
    // Copied before QApplication is made, which removes the options it recognises from argv.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!hasDisplay(arguments, environment)) {
        std::fprintf(stderr, "%s\n", noDisplayLine);
        return nullptr;
    }
    // Set before the handler goes in, since holdMessage() reads it if Qt gives up inside the
    // constructor below.
    for (const QString &platform : windowPlatforms(arguments, environment))
        displayPlatformTried = displayPlatformTried || isX11(platform) || isWayland(platform);

    qtHandler = qInstallMessageHandler(holdMessage);
    auto application = std::make_unique<QApplication>(argc, argv);
    // The earlier handler is back before the replay; otherwise a message logged meanwhile would be
    // added to the very list being walked.
    qInstallMessageHandler(qtHandler);
    for (const HeldMessage &held : heldMessages)
        qtHandler(held.type, held.context(), held.text);
    heldMessages.clear();
    return application;
}
