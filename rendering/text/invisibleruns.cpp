// SPDX-License-Identifier: MIT
#include "rendering/text/invisibleruns.h"

#include <array>

namespace {

// Cuts repeated invisible characters out of a line. collapseInvisibleRuns hands walk to cutLine;
// walk sorts each code point with kindOf and passes those that stay to keep. What was seen is
// remembered only within a run, and a visible character ends the run.
enum Kind
{
    // Minus one keeps it out of the count, so the other kinds index an array of KindCount flags
    // from 0.
    Visible = -1,
    ZeroWidthSpace,
    NonJoiner,
    Joiner,
    WordJoiner,
    SoftHyphen,
    ByteOrderMark,
    VariationSelector,
    KindCount,
};

Kind kindOf(char32_t c)
{
    switch (c) {
    case 0x200B:
        return ZeroWidthSpace;
    case 0x200C:
        return NonJoiner;
    case 0x200D:
        return Joiner;
    case 0x2060:
        return WordJoiner;
    case 0x00AD:
        return SoftHyphen;
    case 0xFEFF:
        return ByteOrderMark;
    default:
        break;
    }
    if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF))
        return VariationSelector;
    return Visible;
}

bool isJoinControl(Kind kind)
{
    return kind == Joiner || kind == NonJoiner;
}

// Walks the line, handing `keep` each character that stays; true when any was cut.
template <typename Keep> bool walk(const QString &line, Keep keep)
{
    std::array<bool, KindCount> seen{};
    int cutJoinControl = -1; // the run's last joiner or non-joiner, when it was cut as a repeat
    bool cut = false;
    const auto endRun = [&] {
        // A cut joiner nearest the next visible character is handed back here: of three joiners in
        // a row, the first and the third stay. Both join controls are a single UTF-16 unit.
        if (cutJoinControl >= 0)
            keep(cutJoinControl, 1);
        seen.fill(false);
        cutJoinControl = -1;
    };
    for (int i = 0; i < line.size();) {
        int units = 1;
        const Kind kind = kindOf(codePointAt(line, i, units));
        if (kind == Visible) {
            endRun();
            keep(i, units);
        } else if (seen[std::size_t(kind)]) {
            cut = true;
            if (isJoinControl(kind))
                cutJoinControl = i;
        } else {
            seen[std::size_t(kind)] = true;
            if (isJoinControl(kind))
                cutJoinControl = -1;
            keep(i, units);
        }
        i += units;
    }
    // A run at the line's end has no visible character to close it.
    endRun();
    return cut;
}

} // namespace

CollapsedLine collapseInvisibleRuns(const QString &line)
{
    return cutLine(line, [](const QString &text, auto keep) { return walk(text, keep); });
}
