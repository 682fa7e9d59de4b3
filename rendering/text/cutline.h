// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <vector>

// A line with characters cut out of it, with where each of its UTF-16 units stood in the
// original line.
struct CollapsedLine
{
    QString text;
    std::vector<int> origins; // empty when nothing was cut: the text is the line itself
};

// The code point at `index` of `line`, and in `units` how many UTF-16 units it takes.
inline char32_t codePointAt(const QString &line, int index, int &units)
{
    const char16_t unit = line.at(index).unicode();
    units = 1;
    if (QChar::isHighSurrogate(unit) && index + 1 < line.size() &&
        QChar::isLowSurrogate(line.at(index + 1).unicode())) {
        units = 2;
        return QChar::surrogateToUcs4(unit, line.at(index + 1).unicode());
    }
    return unit;
}

// The line without what `walk` cuts. `walk(line, keep)` calls `keep(index, units)` for every
// character that stays, in order, and returns whether it cut any.
template <typename Walk> CollapsedLine cutLine(const QString &line, Walk walk)
{
    // Most lines have nothing to cut, and are not copied.
    if (!walk(line, [](int, int) {}))
        return {line, {}};
    CollapsedLine cut;
    walk(line, [&](int from, int units) {
        for (int unit = 0; unit < units; ++unit) {
            cut.text += line.at(from + unit);
            cut.origins.push_back(from + unit);
        }
    });
    return cut;
}
