// The duplicate check of gathered paths must stay linear in the number of
// paths: appending n paths, each checked against all before it without
// regard to letter case (every folder on a file system that folds case, the
// dearer comparison), for n from 10,000 to 1,000,000. Google Benchmark
// fits the times to O(n); the time per path at the largest n against the
// smallest is printed as well: it grows only with the cache misses of a
// larger table, where a quadratic check would grow a hundredfold.

#include "util/CaseFolding.h"
#include "util/PathList.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>

namespace {

QStringList makePaths(int n) {
    QStringList paths;
    paths.reserve(n);
    for (int i = 0; i < n; ++i)
        paths << QStringLiteral("/home/user/Pictures/2026/folder%1/IMG_%2.JPG")
                     .arg(i / 1000, 4, 10, QLatin1Char('0'))
                     .arg(i % 1000, 4, 10, QLatin1Char('0'));
    return paths;
}

void BM_AppendUnique(benchmark::State& state) {
    const QStringList paths = makePaths(int(state.range(0)));
    for (auto _ : state) {
        velkar::CaseFolding folding([](const QString&) { return true; });
        velkar::PathList list;
        list.setCaseFolding(&folding);
        for (const QString& path : paths)
            list.appendUnique(path);
        // The same paths in another letter case are all duplicates.
        if (!list.contains(paths.constLast().toLower()) || list.size() != paths.size()) {
            state.SkipWithError("the duplicate check went wrong");
            break;
        }
        benchmark::DoNotOptimize(list);
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendUnique)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

class PerPathReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                nsPerPath[run.complexity_n] =
                    run.GetAdjustedCPUTime() * 1e6 / double(run.complexity_n);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<long long, double> nsPerPath;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    PerPathReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.nsPerPath.size() >= 2) {
        const double first = reporter.nsPerPath.begin()->second;
        const double last = reporter.nsPerPath.rbegin()->second;
        std::cout << "duplicate check: CPU time per path at " << reporter.nsPerPath.rbegin()->first
                  << " paths / at " << reporter.nsPerPath.begin()->first
                  << " paths: " << last / first
                  << " (a check against every path before it would give about 100)" << std::endl;
    }
    benchmark::Shutdown();
    return 0;
}
