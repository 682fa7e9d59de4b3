// SPDX-License-Identifier: MIT
#include "tests/programruns.h"

#include "tests/testfiles.h"

#include <QProcess>

// Runs a program as a child process in a given folder and environment, and gathers how it ended
// with both of its output streams. The child is waited for before its output is read, and each
// stream then passes through linesOf, which decodes UTF-8, turns CR LF into LF and drops empty
// lines: "a\r\n\r\nb" gives "a" and "b".
QStringList linesOf(const QByteArray &bytes)
{
    // Windows' console ends lines in CR LF.
    return QString::fromUtf8(bytes)
        .replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QProcessEnvironment displaylessEnvironment()
{
    // A copy of this process's environment: whatever is not removed below, such as PATH, still
    // reaches the child.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
                             "XDG_SESSION_TYPE", "XDG_RUNTIME_DIR"})
        environment.remove(QLatin1String(name));
    return environment;
}

ProgramRun runProgramAt(const QString &program, const QStringList &arguments,
                        const QString &workingFolder, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    ProgramRun run;
    // Five minutes at most. A program that cannot start or that crashes ends here too, and the
    // caller gets the status -1 with no lines.
    if (!process.waitForFinished(300'000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        // Lets the killed child be collected before `process` is destroyed.
        process.waitForFinished();
        return run;
    }
    run.status = process.exitCode();
    run.out = linesOf(process.readAllStandardOutput());
    run.errors = linesOf(process.readAllStandardError());
    return run;
}

QStringList renderArguments(const QString &content, const QString &background,
                            const QString &output)
{
    return {QStringLiteral("render"),
            QStringLiteral("--content"),
            content,
            QStringLiteral("--background"),
            background,
            QStringLiteral("--font"),
            sampleFile(QStringLiteral("fonts/font.TTF")),
            QStringLiteral("--output"),
            output};
}
