// The deep folder search against a plain recursive walk of the same tree:
// 100 folders of 1000 empty ".JPG" files. The search should cost at most
// half as much again as the walk (ratio <= 1.5), the duplicate check, the
// question whether each folder folds letter case and the attribute filter
// included, as a gather makes them.

#include "util/CaseFolding.h"
#include "util/FolderSearch.h"
#include "util/PathList.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;
constexpr int kFiles = kFolders * kFilesPerFolder;

fs::path g_root;

void makeTree() {
    std::string templ = (fs::temp_directory_path() / "velkar-bench-XXXXXX").string();
    if (!mkdtemp(templ.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    g_root = templ;
    char name[32];
    for (int d = 0; d < kFolders; ++d) {
        std::snprintf(name, sizeof name, "folder%03d", d);
        const fs::path dir = g_root / name;
        fs::create_directory(dir);
        for (int f = 0; f < kFilesPerFolder; ++f) {
            std::snprintf(name, sizeof name, "IMG_%04d.JPG", f);
            std::ofstream(dir / name);
        }
    }
}

bool endsWithJpgNoCase(const std::string& s) {
    if (s.size() < 4)
        return false;
    const char* e = s.data() + s.size() - 4;
    return e[0] == '.' && (e[1] | 0x20) == 'j' && (e[2] | 0x20) == 'p' && (e[3] | 0x20) == 'g';
}

void BM_FindFilesDeep(benchmark::State& state) {
    const QString mask = QString::fromStdString(g_root.string()) + QStringLiteral("/*.JPG");
    for (auto _ : state) {
        velkar::CaseFolding folding;
        velkar::PathList result;
        result.setCaseFolding(&folding);
        velkar::findFilesRecursive(mask, 0x19, result, velkar::EntryCallback());
        if (result.size() != kFiles) {
            state.SkipWithError("wrong number of files found");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_FindFilesDeep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RecursiveDirectoryIterator(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(g_root)) {
            if (entry.is_regular_file() && endsWithJpgNoCase(entry.path().native()))
                names.push_back(entry.path().string());
        }
        if (names.size() != size_t(kFiles)) {
            state.SkipWithError("wrong number of files found");
            break;
        }
        benchmark::DoNotOptimize(names);
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_RecursiveDirectoryIterator)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps the real time per iteration of every run so that the ratio of the
// two can be printed at the end.
// Keyed by the function name, without the run's arguments.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.benchmark_name();
            const std::string key = name.substr(0, name.find('/'));
            realMs[key] = run.GetAdjustedRealTime();
            cpuMs[key] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> realMs;
    std::map<std::string, double> cpuMs;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    makeTree();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string deep = "BM_FindFilesDeep";
    const std::string walk = "BM_RecursiveDirectoryIterator";
    if (reporter.realMs.count(deep) && reporter.realMs.count(walk)) {
        std::fflush(stdout);
        std::cout << "findFilesRecursive / recursive_directory_iterator: real time ratio "
                  << reporter.realMs[deep] / reporter.realMs[walk] << ", CPU time ratio "
                  << reporter.cpuMs[deep] / reporter.cpuMs[walk] << " (goal <= 1.5)" << std::endl;
    }
    std::error_code ec;
    fs::remove_all(g_root, ec);
    benchmark::Shutdown();
    return 0;
}
