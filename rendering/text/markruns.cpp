// SPDX-License-Identifier: MIT
#include "rendering/text/markruns.h"

namespace {

enum class Role
{
    Base,
    Mark,
    Invisible, // draws nothing, and the marks after it still stack on the same base
};

Role roleOf(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
        return Role::Mark;
    case QChar::Other_Format:
        return Role::Invisible;
    default:
        break;
    }
    if (QChar::combiningClass(c) != 0)
        return Role::Mark;
    // Hangul fillers, which shapers hide.
    if (c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0)
        return Role::Invisible;
    return Role::Base;
}

bool isDirectionControl(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C;
}

// Invisible characters between the marks of a run neither end it nor count; past the run's
// limit they go with the marks, but direction controls stay, as they order the rest of the line.
template <typename Keep> bool walk(const QString &line, Keep keep)
{
    int run = 0;
    bool cut = false;
    for (int i = 0; i < line.size();) {
        int units = 1;
        const char32_t c = codePointAt(line, i, units);
        const Role role = roleOf(c);
        if (role == Role::Base)
            run = 0;
        else if (role == Role::Mark)
            ++run;
        if (run > longestMarkRun && role != Role::Base && !isDirectionControl(c))
            cut = true;
        else
            keep(i, units);
        i += units;
    }
    return cut;
}

} // namespace

CollapsedLine boundMarkRuns(const QString &line)
{
    return cutLine(line, [](const QString &text, auto keep) { return walk(text, keep); });
}
