// SPDX-License-Identifier: MIT
#include "cli/commandline.h"

#include "cli/cardfilenames.h"
#include "cli/listinput.h"
#include "cli/placeholders.h"
#include "rendering/cardcolors.h"
#include "rendering/support/inputfile.h"
#include "rendering/text/textencoding.h"

#include <QCommandLineParser>
#include <QDir>
#include <QUrl>

#include <limits>
#include <vector>

namespace {

// Turns the program's arguments into a CommandLine without printing or exiting: anything wrong
// comes back as a Misuse with its text. parseCommandLine looks at the first argument alone:
// render, help or version sends the whole list through parseStrictly, which fills RenderOptions
// check by check and returns at the first failure; anything else yields the default action,
// Window. The window's arguments are read by parseWindowArguments, which uses no
// QCommandLineParser and passes over words it does not know. Options and describe serve both the
// parsing and usageText, so the help lists the options that are accepted.
const QString renderCommand = QStringLiteral("render");

// The commands that are options: as the first argument, or anywhere among what Qt leaves.
const QCommandLineOption helpOption{{QStringLiteral("h"), QStringLiteral("help")},
                                    QStringLiteral("Displays help on commandline options.")};
// There is no one-letter form, so -v as the first argument does not ask for the version and leads
// to the window.
const QCommandLineOption versionOption{QStringLiteral("version"),
                                       QStringLiteral("Displays version information.")};

// Whether `word` is `option` as typed: a dash before a one-letter name, two before a longer one.
bool spells(const QString &word, const QCommandLineOption &option)
{
    // The match is exact: with the names h and help, -h and --help are taken, while --h and -help
    // are not.
    for (const QString &name : option.names())
        if (word == (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name)
            return true;
    return false;
}

// The render options as objects, so that the same member declares an option to the parser and
// later asks it for the value, with no name typed twice. A member with a value name, such as FILE
// or N, expects a value on the command line; one without, such as sameCard or strict, is a flag.
struct Options
{
    QCommandLineOption content{QStringLiteral("content"),
                               QStringLiteral("The card content file: UTF-8 text, a line of the "
                                              "card per line."),
                               QStringLiteral("FILE")};
    QCommandLineOption background{QStringLiteral("background"),
                                  QStringLiteral("The background picture."),
                                  QStringLiteral("FILE")};
    QCommandLineOption font{QStringLiteral("font"),
                            QStringLiteral("The TrueType or OpenType font file."),
                            QStringLiteral("FILE")};
    QCommandLineOption color{
        QStringLiteral("color"),
        QStringLiteral("The text colour: red (the default), white, black, blue, yellow or green."),
        QStringLiteral("NAME")};
    QCommandLineOption output{QStringLiteral("output"),
                              QStringLiteral("The card file, its format named by its extension; - "
                                             "writes it to standard output, in the --format "
                                             "named. With --recipients a pattern: {name} becomes "
                                             "the recipient's name and {n} their number in the "
                                             "list, as in cards/{n}-{name}.jpg; {{ and }} are "
                                             "braces."),
                              QStringLiteral("FILE")};
    QCommandLineOption format{QStringLiteral("format"),
                              QStringLiteral("The format of a card written to standard output "
                                             "(--output -), named as an extension: jpg, png, ..."),
                              QStringLiteral("EXT")};
    QCommandLineOption encoding{
        QStringLiteral("encoding"),
        QStringLiteral("Reads the content and the list in this encoding, as Big5, Shift_JIS, "
                       "EUC-KR, GB18030 or windows-1252, instead of the one they look like."),
        QStringLiteral("NAME")};
    QCommandLineOption recipients{
        QStringLiteral("recipients"),
        QStringLiteral("Makes a card per recipient in FILE (- for standard input): one name a "
                       "line, or a CSV or TSV file whose header names the columns. {name} (or "
                       "any column's {header}) in the content becomes the recipient's value, {n} "
                       "their number."),
        QStringLiteral("FILE")};
    QCommandLineOption listFormat{
        QStringLiteral("list-format"),
        QStringLiteral("How the list is laid out: lines, csv or tsv (default: csv for .csv, tsv "
                       "for .tsv, else lines)."),
        QStringLiteral("FORMAT")};
    QCommandLineOption manifest{
        QStringLiteral("manifest"),
        QStringLiteral("Writes a CSV file at the end with a row per card: its number, the "
                       "recipient's values, the card's path and whether it was written, skipped "
                       "or failed, and why."),
        QStringLiteral("FILE.csv")};
    QCommandLineOption manifestRaw{
        QStringLiteral("manifest-raw"),
        QStringLiteral("Writes the manifest's values as they are, even those a spreadsheet would "
                       "read as a formula (starting with =, +, -, @, a tab or a carriage return), "
                       "which are otherwise written behind a '.")};
    QCommandLineOption sameCard{
        QStringLiteral("same-card"),
        QStringLiteral("Makes the list's cards even when the content has no placeholder, so that "
                       "every recipient gets the same card.")};
    QCommandLineOption jobs{QStringLiteral("jobs"),
                            QStringLiteral("Cards made at once (default: one per core)."),
                            QStringLiteral("N")};
    QCommandLineOption shard{QStringLiteral("shard"),
                             QStringLiteral("Makes only the cards whose index in the list, "
                                            "counted from 0, leaves K when divided by N."),
                             QStringLiteral("K/N")};
    QCommandLineOption skipExisting{
        QStringLiteral("skip-existing"),
        QStringLiteral("Keeps the cards whose files are there already, counted as skipped: a card "
                       "is only ever renamed into place whole, so a run stopped or failed can be "
                       "run again to make the rest.")};
    QCommandLineOption strict{QStringLiteral("strict"),
                              QStringLiteral("Fails, exit status 1, when an input is worth a "
                                             "notice: content not in UTF-8, or a picture's "
                                             "orientation not applied.")};

    QCommandLineOption dpi{QStringLiteral("dpi"),
                           QStringLiteral("The resolution of a .pdf output's pages, in dots per "
                                          "inch (default: the background's, or 300 when it "
                                          "names none)."),
                           QStringLiteral("N")};

    // The pointers lead into this object, so the list must not outlive it. An option left out here
    // is unknown to the parser: typing it would be a misuse, and the help would not show it.
    std::vector<const QCommandLineOption *> ofRender() const
    {
        return {&content,  &background, &font,         &color,    &output,   &format,
                &encoding, &recipients, &listFormat,   &sameCard, &manifest, &manifestRaw,
                &jobs,     &shard,      &skipExisting, &strict,   &dpi};
    }
};

// Sets up a parser the same way for reading arguments and for printing the help; an option added
// for only one of them would make the two disagree.
void describe(QCommandLineParser &parser, const Options &options)
{
    // With this -output is read as --output; by default Qt would take it as a run of one-letter
    // options, o, u, t and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Makes New Year cards. Without a command it opens the window, with each FILE placed as\n"
        "if dropped on the preview: a picture as the background, a font as the font, anything\n"
        "else as the content. A FILE is an existing file or a file: URL; every other argument is\n"
        "left to Qt, which ignores what it does not know. render is the command only as the\n"
        "first argument.\n\n"
        "One card:\n"
        "  newyear-card render --content F --background F --font F [--color NAME] --output F\n"
        "A card per recipient:\n"
        "  newyear-card render --content F --background F --font F [--color NAME]\n"
        "               --recipients FILE --output 'cards/{n}-{name}.jpg' [--jobs N] "
        "[--shard K/N]\n"
        "               [--skip-existing]\n"
        "A PDF of the card, or of all the list's cards when --output ends in .pdf without a\n"
        "placeholder (with --shard it holds {shard}):\n"
        "  newyear-card render ... --output card.pdf [--dpi N]\n"
        "Notices go to stderr; --strict makes them fail the run.\n"
        "Exit status: 0 done, 1 a card could not be made or written, 2 bad arguments, "
        "130 or 143 stopped by SIGINT or SIGTERM."));
    parser.addOption(helpOption);
    parser.addOption(versionOption);
    // This only feeds the help text. QCommandLineParser does not enforce positional arguments, so
    // parseStrictly counts them itself.
    parser.addPositionalArgument(renderCommand, QStringLiteral("Makes cards without the window."),
                                 QStringLiteral("[render | FILE...]"));
    for (const QCommandLineOption *option : options.ofRender())
        parser.addOption(*option);
}

// The path a file: URL names; empty for any other word.
QString localPathOfUrl(const QString &word)
{
    if (!word.startsWith(QLatin1String("file:")))
        return {};
    const QUrl url(word);
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

// Starts from a fresh CommandLine, so options read before the failure are dropped and the caller
// sees only the reason. renderMisuse is left for parse to set.
CommandLine misuse(const QString &why)
{
    CommandLine line;
    line.action = CommandLine::Action::Misuse;
    line.misuse = why;
    return line;
}

// A whole number from min to max written in decimal digits only.
bool readCount(const QString &text, int min, int max, int &value)
{
    // toLongLong would accept a sign or surrounding spaces, so +4 is turned away here. An empty
    // text passes this loop and is caught by ok below.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    // Read in 64 bits, so that 3000000000 is compared with max as it stands instead of wrapping in
    // an int; a number too long even for that clears ok.
    const qlonglong number = text.toLongLong(&ok);
    if (!ok || number < min || number > max)
        return false;
    // Within two int bounds the number fits an int. On failure value is not touched, so a caller's
    // default survives.
    value = int(number);
    return true;
}

// Reads a command line that starts with a command strictly: any option but the program's own is
// a misuse.
CommandLine parseStrictly(const QStringList &arguments)
{
    const Options options;
    QCommandLineParser parser;
    describe(parser, options);
    // parse, unlike process, reports an unknown option or a missing value by returning false
    // instead of ending the program. It takes the first argument for the program's name and skips
    // it.
    if (!parser.parse(arguments))
        return misuse(parser.errorText());

    CommandLine line;
    // Help and then version are answered before the checks below, so render --help works without
    // the required options. When both are given, help wins.
    if (parser.isSet(helpOption)) {
        line.action = CommandLine::Action::Help;
        return line;
    }
    if (parser.isSet(versionOption)) {
        line.action = CommandLine::Action::Version;
        return line;
    }
    // The command word render is itself the first positional argument, so one word is expected and
    // the second is the stray one: render photo.png complains of photo.png.
    const QStringList words = parser.positionalArguments();
    if (words.size() > 1)
        return misuse(QStringLiteral("Unexpected argument '%1'.").arg(words.at(1)));

    // The first one missing in this order is the one named, so a bare render asks for --content.
    for (const QCommandLineOption *required :
         {&options.content, &options.background, &options.font, &options.output})
        if (!parser.isSet(*required))
            return misuse(QStringLiteral("render needs --%1.").arg(required->names().constFirst()));
    RenderOptions &render = line.render;
    render.content = parser.value(options.content);
    render.background = parser.value(options.background);
    render.font = parser.value(options.font);
    // On Windows its own separator parts a list's folders, as '/' does everywhere.
    render.output = QDir::fromNativeSeparators(parser.value(options.output));
    // Read only when given, since value() would otherwise replace the default red with an empty
    // string.
    if (parser.isSet(options.color))
        render.color = parser.value(options.color);
    if (!cardColor(render.color))
        return misuse(QStringLiteral("--color takes one of %1.")
                          .arg(cardColorNames().join(QStringLiteral(", "))));
    if (parser.isSet(options.encoding)) {
        // An empty optional means that the encoding is to be worked out from the input, so a name
        // that is not recognised has to stop here; otherwise it would pass for an option not
        // given.
        render.encoding = encodingNamed(parser.value(options.encoding));
        if (!render.encoding)
            return misuse(QStringLiteral("--encoding takes the name of an encoding, as Big5, "
                                         "Shift_JIS, EUC-KR, GB18030 or windows-1252."));
    }
    // Standard output has no extension to name the format, so --format is required there. With a
    // file it is refused, because the extension already decides and the two could contradict each
    // other.
    if (render.output == standardStreamPath) {
        if (!parser.isSet(options.format))
            return misuse(QStringLiteral("--output - needs --format, as in --format png."));
        render.format = parser.value(options.format);
    } else if (parser.isSet(options.format)) {
        return misuse(QStringLiteral("--format goes with --output -."));
    }
    // value() is empty for an option not given, so from here on empty recipients stand for a
    // single card.
    render.recipients = parser.value(options.recipients);
    if (!render.recipients.isEmpty() && render.output == standardStreamPath)
        return misuse(QStringLiteral("--output - writes one card; a list needs a pattern, as in "
                                     "'cards/{n}-{name}.jpg'."));
    // Options that mean something only for a list are refused instead of ignored. --strict and
    // --dpi are not among them, as they apply to one card too, and --manifest-raw is held back
    // further down by needing --manifest.
    if (render.recipients.isEmpty() &&
        (parser.isSet(options.jobs) || parser.isSet(options.shard) ||
         parser.isSet(options.listFormat) || parser.isSet(options.sameCard) ||
         parser.isSet(options.manifest) || parser.isSet(options.skipExisting)))
        return misuse(QStringLiteral("--jobs, --shard, --list-format, --same-card, --manifest and "
                                     "--skip-existing go with --recipients."));
    render.skipExisting = parser.isSet(options.skipExisting);
    render.strict = parser.isSet(options.strict);
    // Tells --recipients with an empty value, as from an unset shell variable, from no
    // --recipients at all; without this the run would quietly make one card.
    if (parser.isSet(options.recipients) && render.recipients.isEmpty())
        return misuse(QStringLiteral("--recipients needs a file."));
    if (parser.isSet(options.listFormat)) {
        render.listFormat = listFormatNamed(parser.value(options.listFormat));
        if (!render.listFormat)
            return misuse(QStringLiteral("--list-format takes lines, csv or tsv."));
    }
    render.sameCard = parser.isSet(options.sameCard);
    render.manifest = parser.value(options.manifest);
    // As with --recipients, an empty value would otherwise look like no manifest being wanted.
    if (parser.isSet(options.manifest) && render.manifest.isEmpty())
        return misuse(QStringLiteral("--manifest needs a file."));
    render.manifestRaw = parser.isSet(options.manifestRaw);
    // Since --manifest without a list was refused above, this also ties --manifest-raw to
    // --recipients.
    if (render.manifestRaw && render.manifest.isEmpty())
        return misuse(QStringLiteral("--manifest-raw goes with --manifest."));
    // Asked only with a list, because the output is a pattern only then; for one card it is a
    // plain path.
    if (!render.recipients.isEmpty() && namesAFolder(render.output, QStringList{placeholder::name}))
        return misuse(
            QStringLiteral("{name} and {n} may stand only in the file name of --output."));
    if (!render.recipients.isEmpty()) {
        // Ends at the first key whose divisor cannot be read and names that key in the message,
        // before a card is made.
        for (const QString &key : numberedFolderKeys(render.output))
            if (!numberedFolderDivisor(key))
                return misuse(QStringLiteral("%1 in --output takes a number from 1 after the "
                                             "slash, in digits alone.")
                                  .arg(placeholderText(key)));
    }
    constexpr int mostJobs = 1024;
    // The smallest number accepted is 1, because 0 in render.jobs is the default that stands for
    // one per core.
    if (parser.isSet(options.jobs) &&
        !readCount(parser.value(options.jobs), 1, mostJobs, render.jobs))
        return misuse(QStringLiteral("--jobs takes a number from 1 to %1.").arg(mostJobs));
    if (parser.isSet(options.shard)) {
        // For 1/4 the parts are 1 and 4, and the run makes the cards with index 1, 5, 9 and so on.
        // A text with no slash or with two gives another number of parts and is refused.
        const QStringList parts = parser.value(options.shard).split(QLatin1Char('/'));
        const int most = std::numeric_limits<int>::max();
        // The count has to be read first, since it sets the upper bound of the index: in 4/4 the
        // index may be at most 3, so it fails. A count of 0 fails before the index is looked at.
        if (parts.size() != 2 || !readCount(parts.at(1), 1, most, render.shardCount) ||
            !readCount(parts.at(0), 0, render.shardCount - 1, render.shardIndex))
            return misuse(QStringLiteral("--shard takes K/N with 0 <= K < N, as in 0/4."));
    }
    // The most a JPEG header can say.
    constexpr int mostDotsPerInch = 65535;
    if (parser.isSet(options.dpi)) {
        // The extension may be in either case, so CARD.PDF passes. Standard output does not, even
        // with --format pdf, since its path is -.
        if (!render.output.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            return misuse(QStringLiteral("--dpi goes with an --output ending in .pdf."));
        if (!readCount(parser.value(options.dpi), 1, mostDotsPerInch, render.dotsPerInch))
            return misuse(
                QStringLiteral("--dpi takes a number from 1 to %1.").arg(mostDotsPerInch));
    }
    // Set last, so Render is returned only when the checks above have passed.
    line.action = CommandLine::Action::Render;
    return line;
}

CommandLine parse(const QStringList &arguments)
{
    CommandLine line = parseStrictly(arguments);
    // Remembers which help fits the mistake, for misuseText. value(1) is an empty string when
    // there is no such argument, so the comparison needs no size check.
    line.renderMisuse =
        line.action == CommandLine::Action::Misuse && arguments.value(1) == renderCommand;
    return line;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    // Only Qt knows the options it and its platform plugins take, and they may stand anywhere, so
    // a command is recognised in the first place alone; the rest is read once Qt has taken its own.
    const QString first = arguments.value(1);
    // With no arguments first is empty and matches nothing, which means the window. So does
    // photo.png render, where the command does not come first.
    if (first == renderCommand || spells(first, helpOption) || spells(first, versionOption))
        return parse(arguments);
    // A default CommandLine has the action Window and no files; parseWindowArguments collects
    // those later.
    return {};
}

CommandLine parseWindowArguments(const QStringList &arguments)
{
    CommandLine line;
    for (const QString &word : arguments.mid(1)) {
        if (spells(word, helpOption) || spells(word, versionOption)) {
            line.action =
                spells(word, helpOption) ? CommandLine::Action::Help : CommandLine::Action::Version;
            // Files met before the option are dropped: a.png --help answers with the help alone.
            line.files.clear();
            return line;
        }
        // The URL form is tried first and is taken without asking whether the file exists. A plain
        // word has to pass checkFilepath, or it is left out without a complaint.
        const QString url = localPathOfUrl(word);
        if (!url.isEmpty())
            line.files << url;
        else if (checkFilepath(word))
            line.files << word;
    }
    return line;
}

QString misuseText(const CommandLine &line)
{
    // Both values go into one arg() call, which fills %1 and %2 in a single pass. Chained calls
    // would also replace a %2 that the user typed and that the misuse text quotes.
    return QStringLiteral("newyear-card: %1\nTry 'newyear-card %2--help' for more.\n")
        .arg(line.misuse, line.renderMisuse ? renderCommand + QLatin1Char(' ') : QString());
}

QString usageText()
{
    const Options options;
    QCommandLineParser parser;
    describe(parser, options);
    // helpText returns the text, where showHelp would print it and end the program.
    return parser.helpText();
}
