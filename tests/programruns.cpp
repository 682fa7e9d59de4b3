// SPDX-License-Identifier: MIT
#include "tests/programruns.h"

#include "tests/testfiles.h"

#include <QProcess>

namespace {

QStringList linesOf(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

QProcessEnvironment displaylessEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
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
    if (!process.waitForFinished(300'000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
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
