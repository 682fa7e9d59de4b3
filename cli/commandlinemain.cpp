// SPDX-License-Identifier: MIT
#include "cli/commandlinemain.h"

#include "cli/rendercommand.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <new>

// Carries out every action but opening the window, writing answers to stdout and complaints to
// stderr. Help and version end with 0, and a render returns whatever status runRender gives.
int runCommandLine(const CommandLine &command, int &argc, char **argv)
{
    // The application object keeps references to argc and argv, so it is held here until the
    // answer is finished.
    QCoreApplication app(argc, argv);
    return answerCommandLine(command);
}

int answerCommandLine(const CommandLine &command)
{
    QCoreApplication::setApplicationName(QStringLiteral("newyear-card"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NEWYEAR_VERSION));
    QTextStream out(stdout);
    QTextStream errors(stderr);
    out.setCodec("UTF-8");
    errors.setCodec("UTF-8");

    switch (command.action) {
    case CommandLine::Action::Help:
        out << usageText();
        return 0;
    case CommandLine::Action::Version:
        out << "newyear-card " << NEWYEAR_VERSION << '\n';
        return 0;
    case CommandLine::Action::Render:
        try {
            return runRender(command.render, out, errors);
        } catch (const std::bad_alloc &) {
            // Cards and lists fail alone when memory runs short; this is what is left, such as
            // the summary of a long list. What was pending is gone on the way here.
            try {
                errors.flush();
            } catch (const std::bad_alloc &) {
            }
            std::fputs("newyear-card: out of memory\n", stderr);
            return 1;
        }
    case CommandLine::Action::Misuse:
    case CommandLine::Action::Window:
        break;
    }
    errors << misuseText(command);
    return 2;
}
