// A start of the program with the journal of a move of 100,000 files in
// its folder, against a start without one: the main window made and
// started on the offscreen platform (settings, window, the run journals
// looked at, the default data file), then closed. A start reads only the
// journal's head and end to find it complete and the run undoable, so the
// goal is a start with the journal at most 1.1 times one without.
//
// A third case, for information: the same journal cut short by a kill, so
// that the start completes the run from the whole journal.

#include "app/MainWindow.h"
#include "core/ProgramPaths.h"
#include "sorting/RunJournal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

using namespace velkar;

namespace {

constexpr int JournalFiles = 100000;

// A program folder, with or without the journal of a large move.
struct ProgramFolder {
    QTemporaryDir tmp;
    ProgramPaths paths;

    explicit ProgramFolder(bool withJournal, bool ended = true)
        : paths(tmp.path() + QLatin1Char('/'), QStringLiteral("velkar")) {
        if (!withJournal)
            return;
        JournalWriter writer(paths.logFile(QStringLiteral("RUN.JOURNAL")), RunKind::Move,
                             QString());
        const QString in = QStringLiteral("/home/user/Pictures/camera/2024-06-01/");
        const QString out = QStringLiteral("/home/user/Pictures/sorted/holidays/");
        for (int i = 0; i < JournalFiles; ++i) {
            const QString name = QStringLiteral("IMG_%1.JPG").arg(i, 6, 10, QLatin1Char('0'));
            writer.begin({JournalFiles - 1 - i, in + name, out + name, out});
            writer.done();
        }
        if (ended)
            writer.end(JournalFiles);
    }
};

void startOnce(benchmark::State& state, const ProgramFolder& folder, bool withJournal) {
    MainWindow window(folder.paths, {}, PlatformServices::real());
    window.start();
    window.close();
    if (withJournal && !QFile::exists(folder.paths.logFile(QStringLiteral("RUN.JOURNAL"))))
        state.SkipWithError("the journal went away");
}

void BM_StartWithoutJournal(benchmark::State& state) {
    const ProgramFolder folder(false);
    for (auto _ : state)
        startOnce(state, folder, false);
}

void BM_StartWithJournal(benchmark::State& state) {
    const ProgramFolder folder(true);
    for (auto _ : state)
        startOnce(state, folder, true);
}

// Each iteration completes the run anew from a fresh copy of the journal.
void BM_StartCompletingJournal(benchmark::State& state) {
    const ProgramFolder folder(true, false);
    const QString journal = folder.paths.logFile(QStringLiteral("RUN.JOURNAL"));
    const QString kept = journal + QStringLiteral(".kept");
    QFile::copy(journal, kept);
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(journal);
        QFile::copy(kept, journal);
        state.ResumeTiming();
        startOnce(state, folder, true);
    }
}

BENCHMARK(BM_StartWithoutJournal)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);
BENCHMARK(BM_StartWithJournal)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);
BENCHMARK(BM_StartCompletingJournal)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(1);

// The ratio compares the fastest repetition of each, which a busy machine
// disturbs least.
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
            const double cpu = run.GetAdjustedCPUTime();
            if (!fastestCpu.count(name) || cpu < fastestCpu[name])
                fastestCpu[name] = cpu;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> fastest;
    std::map<std::string, double> fastestCpu;

    // Both the wall time and the processor time: on a busy machine the
    // wall time of a start of a few milliseconds is mostly waiting.
    void ratio(const char* a, const char* b, const char* goal) {
        if (fastest.count(a) && fastest.count(b))
            std::printf("%s / %s: %.2f wall, %.2f CPU (%s)\n", a, b, fastest[a] / fastest[b],
                        fastestCpu[a] / fastestCpu[b], goal);
    }
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    reporter.ratio("BM_StartWithJournal", "BM_StartWithoutJournal", "goal <= 1.1");
    benchmark::Shutdown();
    return 0;
}
