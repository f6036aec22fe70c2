// A start of the program with the journal of a move of 100,000 files in
// its folder, against a start without one: the main window made and
// started on the offscreen platform (settings, window, the run journals
// looked at, the default data file), then closed. A start reads only the
// journal's head and end to find it complete and the run undoable, so the
// goal is a start with the journal at most 1.1 times one without. The two
// starts take turns in one loop.
//
// For information: the journals' part of a start alone, and the same
// journal cut short by a kill, so that the start completes the run from the
// whole journal.

#include "app/MainWindow.h"
#include "core/ProgramPaths.h"
#include "sorting/FileOps.h"
#include "sorting/RunJournal.h"
#include "sorting/RunRecovery.h"
#include "sorting/UndoRun.h"
#include "support/BenchMeasures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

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
    // The start is through once its recovery and its data file, if any, have
    // been done on workers.
    bench::waitUntil([&] { return window.isIdle(); });
    window.close();
    if (withJournal && !QFile::exists(folder.paths.logFile(QStringLiteral("RUN.JOURNAL"))))
        state.SkipWithError("the journal went away");
}

// Starts without and with the journal in turn, so that whatever drifts in
// the process or on the machine meets both alike; the ratio of their total
// times is the "with / without" counter.
void BM_StartWithAndWithoutJournal(benchmark::State& state) {
    const ProgramFolder without(false);
    const ProgramFolder with(true);
    std::chrono::duration<double> timeWithout{};
    std::chrono::duration<double> timeWith{};
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        startOnce(state, without, false);
        const auto t1 = std::chrono::steady_clock::now();
        startOnce(state, with, true);
        const auto t2 = std::chrono::steady_clock::now();
        timeWithout += t1 - t0;
        timeWith += t2 - t1;
    }
    state.counters["with / without"] = timeWith / timeWithout;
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

// The journal's part of a start alone, in microseconds: what a start does
// with the program folder's journals, with the large one and without.
void lookAtJournals(benchmark::State& state, bool withJournal) {
    const ProgramFolder folder(withJournal);
    SystemFileOps ops;
    for (auto _ : state) {
        const RecoveryReport report = recoverInterruptedRun(folder.paths, ops);
        const bool undoable = UndoRun::isAvailable(folder.paths);
        if (report.recovered || !report.errors.isEmpty() || undoable != withJournal)
            state.SkipWithError("not the start expected");
    }
}

void BM_JournalsAtStartWithout(benchmark::State& state) {
    lookAtJournals(state, false);
}

void BM_JournalsAtStartWith(benchmark::State& state) {
    lookAtJournals(state, true);
}

BENCHMARK(BM_JournalsAtStartWithout)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_JournalsAtStartWith)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_StartWithAndWithoutJournal)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->Repetitions(5);
BENCHMARK(BM_StartCompletingJournal)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(1);

// Gathers the ratio of each repetition; the median of them is the figure.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto counter = run.counters.find("with / without");
            if (!run.error_occurred && run.run_type == Run::RT_Iteration &&
                counter != run.counters.end())
                ratios.push_back(counter->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::vector<double> ratios;

    void print() {
        if (ratios.empty())
            return;
        std::sort(ratios.begin(), ratios.end());
        std::printf("start with journal / start without: median %.3f, lowest %.3f, highest %.3f "
                    "(goal <= 1.1)\n",
                    ratios[ratios.size() / 2], ratios.front(), ratios.back());
    }
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    reporter.print();
    benchmark::Shutdown();
    return 0;
}
