// SPDX-License-Identifier: MIT
#include "bench/ratiotable.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Keeps the fastest time of each benchmark, in seconds, while the runs are reported, and later
// sets figures against their floors. ReportRuns fills the map and addMeasured queues figures from
// elsewhere; print reads both, so it has to come after them. The small helpers lay out the
// columns, and text beyond 31 characters is cut off here.
std::string formatted(const char *format, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Text already as wide as the column is kept whole, without a blank after it, and pushes the rest
// of the row to the right.
std::string padded(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

std::string joined(const std::vector<std::string> &parts)
{
    std::string text;
    for (const std::string &part : parts)
        text += (text.empty() ? "" : " + ") + part;
    return text;
}

} // namespace

RatioTable::RatioTable(std::vector<Figure> figures)
    : ConsoleReporter(OO_Tabular), figures(std::move(figures))
{}

void RatioTable::ReportRuns(const std::vector<Run> &reports)
{
    for (const Run &run : reports) {
        if (run.error_occurred)
            continue;
        // Single repetitions count, and so does the "min" aggregate, which stands in when only
        // aggregates are reported. Mean, median and the like would not be a fastest run.
        const bool repetition = run.run_type == Run::RT_Iteration;
        const bool minimum = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
        if (!repetition && !minimum)
            continue;
        // The adjusted time is in the run's own unit: 12 ms divided by a multiplier of 1e3 is
        // stored as 0.012 s.
        const double value =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        // The bare function name carries no arguments, so runs of one function with different
        // arguments share an entry.
        const std::string &name = run.run_name.function_name;
        const auto known = fastest.find(name);
        fastest[name] = known == fastest.end() ? value : std::min(known->second, value);
    }
    ConsoleReporter::ReportRuns(reports);
}

void RatioTable::addMeasured(const std::string &ratioName, const std::string &description,
                             double value, const std::string &floorDescription, double floor,
                             const std::string &unit, double limit)
{
    measured.push_back({ratioName, description, value, floorDescription, floor, unit, limit});
}

std::optional<double> RatioTable::seconds(const std::string &benchmark) const
{
    const auto found = fastest.find(benchmark);
    if (found == fastest.end())
        return std::nullopt;
    return found->second;
}

bool RatioTable::print(std::ostream &out) const
{
    struct Line
    {
        std::string ratioName;
        double ratio;
        double limit;
    };
    std::vector<Line> targets;
    bool complete = true;

    out << '\n'
        << padded("figure", 38) << padded("value", 12) << padded("floor", 46) << padded("value", 12)
        << padded("ratio", 7) << "limit\n";
    for (const Figure &figure : figures) {
        const std::optional<double> value = seconds(figure.benchmark);
        double floor = 0;
        bool floorKnown = true;
        for (const std::string &part : figure.floors) {
            const std::optional<double> partSeconds = seconds(part);
            // One unmeasured floor makes the sum unusable; the 0 added for it below only keeps the
            // loop simple.
            floorKnown = floorKnown && partSeconds;
            floor += partSeconds.value_or(0);
        }
        // Such a row is left out, which also avoids dividing by zero. It makes the result false
        // only when the figure has a limit.
        if (!value || !floorKnown || floor <= 0) {
            complete = complete && figure.limit == 0;
            continue;
        }
        // A value of 0.03 s over floors of 0.01 s and 0.01 s prints as 30.0 ms, 20.0 ms and 1.50.
        const double ratio = *value / floor;
        out << padded(figure.benchmark, 38) << padded(formatted("%.1f ms", *value * 1e3), 12)
            << padded(joined(figure.floors), 46) << padded(formatted("%.1f ms", floor * 1e3), 12)
            << padded(formatted("%.2f", ratio), 7)
            << (figure.limit > 0 ? formatted("%.2f", figure.limit) : "-") << '\n';
        // Held back until the table is finished, so that the "ratio" lines stand together after
        // it.
        if (figure.limit > 0)
            targets.push_back({figure.ratioName, ratio, figure.limit});
    }
    for (const Measured &m : measured) {
        const double ratio = m.value / m.floor;
        out << padded(m.description, 38) << padded(formatted("%.1f ", m.value) + m.unit, 12)
            << padded(m.floorDescription, 46) << padded(formatted("%.1f ", m.floor) + m.unit, 12)
            << padded(formatted("%.2f", ratio), 7)
            << (m.limit > 0 ? formatted("%.2f", m.limit) : "-") << '\n';
        if (m.limit > 0)
            targets.push_back({m.ratioName, ratio, m.limit});
    }
    out << '\n';
    for (const Line &line : targets)
        out << "ratio " << line.ratioName << ' ' << formatted("%.2f", line.ratio) << ' '
            << formatted("%.2f", line.limit) << '\n';
    // Tells only whether the targets among `figures` were measured; a ratio above its limit still
    // gives true.
    return complete;
}
