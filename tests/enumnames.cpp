// SPDX-License-Identifier: MIT
#include "tests/enumnames.h"

#include <QTest>

namespace {

// Turns values of the tested enums and of TextEncoding into text for QCOMPARE's failure messages.
// The enum overloads pick a literal in a switch and pass it through one copying helper, while the
// TextEncoding overload builds its text with QTest::toString. Either way the caller gets a fresh
// heap string that QTest releases with delete[], so a bare literal must not be returned.
char *named(const char *name)
{
    return qstrdup(name);
}

} // namespace

char *toString(CardWriteResult::Outcome outcome)
{
    switch (outcome) {
    case CardWriteResult::Outcome::Written:
        return named("Written");
    case CardWriteResult::Outcome::UnknownFormat:
        return named("UnknownFormat");
    case CardWriteResult::Outcome::Failed:
        return named("Failed");
    case CardWriteResult::Outcome::NotAFile:
        return named("NotAFile");
    case CardWriteResult::Outcome::Taken:
        return named("Taken");
    }
    // Reached by a value outside the enumerators, such as one cast from an int. With no default
    // label above, a compiler can warn of an enumerator left without a case.
    return named("(not an outcome)");
}

// Shows the three fields that operator== compares, so two encodings that differ also read
// differently. Text detected as Big5 with bytes replaced gives "detected Big5, replaced"; a
// default TextEncoding gives "UTF-8 UTF-8", first the source, then the name.
char *toString(const TextEncoding &encoding)
{
    const char *source = "";
    switch (encoding.source) {
    case TextEncoding::Source::Utf8:
        source = "UTF-8";
        break;
    case TextEncoding::Source::ByteOrderMark:
        source = "by its mark";
        break;
    case TextEncoding::Source::Detected:
        source = "detected";
        break;
    case TextEncoding::Source::Named:
        source = "named";
        break;
    case TextEncoding::Source::Undetected:
        source = "undetected";
        break;
    }
    // One call to arg fills all three places, so a percent sign in a name is not taken for a
    // placeholder.
    return QTest::toString(QStringLiteral("%1 %2%3").arg(
        QLatin1String(source), QLatin1String(encoding.name),
        encoding.replaced ? QStringLiteral(", replaced") : QString()));
}

char *toString(CardInput input)
{
    switch (input) {
    case CardInput::Content:
        return named("Content");
    case CardInput::Background:
        return named("Background");
    case CardInput::Font:
        return named("Font");
    case CardInput::Color:
        return named("Color");
    }
    return named("(not an input)");
}

char *toString(CardProblem problem)
{
    switch (problem) {
    case CardProblem::Missing:
        return named("Missing");
    case CardProblem::Folder:
        return named("Folder");
    case CardProblem::NotRegularFile:
        return named("NotRegularFile");
    case CardProblem::Unreadable:
        return named("Unreadable");
    case CardProblem::NotAPicture:
        return named("NotAPicture");
    case CardProblem::PictureTooLarge:
        return named("PictureTooLarge");
    case CardProblem::NotAFont:
        return named("NotAFont");
    case CardProblem::UnknownColor:
        return named("UnknownColor");
    case CardProblem::OutOfMemory:
        return named("OutOfMemory");
    case CardProblem::LineTooLong:
        return named("LineTooLong");
    }
    return named("(not a problem)");
}

char *toString(CommandLine::Action action)
{
    switch (action) {
    case CommandLine::Action::Window:
        return named("Window");
    case CommandLine::Action::Help:
        return named("Help");
    case CommandLine::Action::Version:
        return named("Version");
    case CommandLine::Action::Render:
        return named("Render");
    case CommandLine::Action::Misuse:
        return named("Misuse");
    }
    return named("(not an action)");
}
