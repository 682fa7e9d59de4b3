// SPDX-License-Identifier: MIT
#pragma once

#include "cli/recipientlist.h"

#include <QString>
#include <QStringList>

#include <optional>

// The options of the render command.
struct RenderOptions
{
    QString content;
    QString background;
    QString font;
    QString color = QStringLiteral("red");
    QString output; // a file, "-" for standard output, or with recipients a pattern holding {name}
    QString format; // the format of a card written to standard output, as an extension
    QString recipients;                   // "-" for standard input
    std::optional<QByteArray> encoding;   // of the content and the list; nothing: as they say
    std::optional<ListFormat> listFormat; // nothing: by the list's extension
    bool sameCard = false;                // content without placeholders is meant for everyone
    QString manifest;                     // where to list which card went where; empty: nowhere
    bool manifestRaw = false;             // formula-like values written as they are
    int jobs = 0;                         // 0: one per core
    int shardIndex = 0;
    int shardCount = 1;
    bool skipExisting = false; // keep the cards whose files stand already
    bool strict = false;       // notices fail the run
    int dotsPerInch = 0;       // of a PDF's pages; 0: the background's, or 300 when it names none
};

// What the program's arguments ask for.
struct CommandLine
{
    enum class Action
    {
        Window, // no command: the window, with every argument but files left to Qt
        Help,
        Version,
        Render,
        Misuse, // an unknown option or command, a missing or bad value
    };
    Action action = Action::Window;
    RenderOptions render;
    QStringList files; // for Window: existing files and file: URLs to place on the card, as paths
    QString misuse;    // what was wrong, for Misuse
    bool renderMisuse = false; // the misuse was of the render command
};

// Reads the arguments, the program's name first, as far as they can be read before Qt has taken
// its own: help, version or render when the first argument asks for it, else the window.
// Needs no application object.
CommandLine parseCommandLine(const QStringList &arguments);

// Reads what is left of the arguments once the application has taken Qt's options: help or
// version when one of them asks for it, else the window with the files to place (each word that
// names an existing file, and each file: URL, whether its file exists or not). Every other word
// is Qt's, which ignores it.
CommandLine parseWindowArguments(const QStringList &arguments);

// The usage text that --help prints. Needs an application object.
QString usageText();

// What a misuse prints: what was wrong, and where help is.
QString misuseText(const CommandLine &line);
