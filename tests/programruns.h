// SPDX-License-Identifier: MIT
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// How a run of the built program ended: status -1 when it did not end by itself in time.
struct ProgramRun
{
    int status = -1;
    QStringList out;
    QStringList errors;
};

// The environment the program is run in: no display at all, neither the offscreen platform nor
// an X server.
QProcessEnvironment displaylessEnvironment();

// Runs `program` with `arguments` in `workingFolder`.
ProgramRun runProgramAt(const QString &program, const QStringList &arguments,
                        const QString &workingFolder,
                        const QProcessEnvironment &environment = displaylessEnvironment());

// The render command's arguments for a card of `content` on `background` in the sample font,
// written to `output`.
QStringList renderArguments(const QString &content, const QString &background,
                            const QString &output);
