#pragma once

// A console reporter for benchmarks that repeat: it keeps the fastest
// repetition of each benchmark, which a busy machine disturbs least, and
// prints the ratio of two of them after the run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace velkar::bench {

class FastestReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.run_name.function_name;
            const double ms = run.GetAdjustedRealTime();
            if (!fastest.count(name) || ms < fastest[name])
                fastest[name] = ms;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints "a / b: ratio (goal)" when both ran.
    void ratio(const char* a, const char* b, const char* goal) {
        if (fastest.count(a) && fastest.count(b))
            std::printf("%s / %s: %.2f (%s)\n", a, b, fastest[a] / fastest[b], goal);
    }

    std::map<std::string, double> fastest;
};

} // namespace velkar::bench
