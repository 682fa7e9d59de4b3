// SPDX-License-Identifier: MIT
#include "cli/commandline.h"
#include "cli/commandlinemain.h"
#include "cli/programconsole.h"
#include "window/desktopidentity.h"
#include "window/newyearcardgui.h"
#include "window/windowdisplay.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    const ConsoleOutput console;
    // Read before any application object: help, version and render need no display.
    const CommandLine command = parseCommandLine(programArguments(argc, argv));
    if (command.action != CommandLine::Action::Window)
        return runCommandLine(command, argc, argv);

    // The window draws nothing with OpenGL, yet Qt's X11 plugin would load the GL driver (with
    // Mesa's software renderer, LLVM) just to offer it: a third of the start-up. The user's own
    // choice stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    const std::unique_ptr<QApplication> app = openWindowApplication(argc, argv);
    if (!app)
        return 1;
    // WM_CLASS comes from the application's name, which the desktop entry's StartupWMClass names;
    // Wayland's app_id comes from the desktop file's name.
    QApplication::setApplicationName(QStringLiteral("newyear-card"));
    QGuiApplication::setDesktopFileName(applicationId());
    // Qt and its platform plugin have taken their options out; of the rest, the program's are its
    // commands and files, and Qt ignores what it does not know.
    const CommandLine left = parseWindowArguments(QApplication::arguments());
    if (left.action != CommandLine::Action::Window)
        return answerCommandLine(left);

    // The window speaks Chinese, so Qt's own dialogs and buttons should too.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        app->installTranslator(&qtTexts);

    newyearCardGUI window(left.files);
    window.show();
    return app->exec();
}
