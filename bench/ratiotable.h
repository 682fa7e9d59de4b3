// SPDX-License-Identifier: MIT
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Collects the fastest repetition of every benchmark while showing the usual console output, and
// prints each figure against its floor afterwards. The fastest repetition is the one least
// disturbed by whatever else the machine runs, for the figure and the floor alike.
class RatioTable : public benchmark::ConsoleReporter
{
public:
    // A figure: the benchmark, what it is measured against (the sum of one or more floors) and
    // the ratio it must stay within; limit 0 shows the ratio without making it a target.
    struct Figure
    {
        std::string ratioName;
        std::string benchmark;
        std::vector<std::string> floors;
        double limit;
    };

    explicit RatioTable(std::vector<Figure> figures);

    void ReportRuns(const std::vector<Run> &reports) override;

    // Adds a figure measured outside the benchmark runs, such as memory, in its own unit.
    void addMeasured(const std::string &ratioName, const std::string &description, double value,
                     const std::string &floorDescription, double floor, const std::string &unit,
                     double limit);

    // Prints the table, then one "ratio NAME VALUE LIMIT" line per target. False when a target
    // could not be measured.
    bool print(std::ostream &out) const;

private:
    struct Measured
    {
        std::string ratioName;
        std::string description;
        double value;
        std::string floorDescription;
        double floor;
        std::string unit;
        double limit;
    };

    std::optional<double> seconds(const std::string &benchmark) const;

    std::vector<Figure> figures;
    std::vector<Measured> measured;
    std::map<std::string, double> fastest; // seconds, by benchmark name
};
