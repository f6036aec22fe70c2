// A move of 10,000 small files under its progress dialog, from the start of
// its work to the window learning that it has ended, against the same move
// run alone on the window thread. The run reports every file; the window
// must not be left working through those reports after the files have
// moved. For information: there is no bound of its own, but the two should
// stay close (the dialog's part is a handful of label updates).

#include "app/RunProgressDialog.h"
#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "core/StatusSink.h"
#include "sorting/FileOps.h"
#include "sorting/MoveCopyRun.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace velkar;

namespace {

constexpr int Files = 10000;

// Sets up a scratch tree of three folders (a, b and a program folder) and fills a with Files files
// of 16 bytes each. Names are padded to five digits, so i = 42 gives IMG_00042.JPG and every name
// sorts in order; any failed write aborts, since a short tree would make every round meaningless.
struct Tree {
    QTemporaryDir tmp;
    QString a, b, program;
    QStringList names;

    Tree() {
        a = tmp.filePath(QStringLiteral("a")) + QLatin1Char('/');
        b = tmp.filePath(QStringLiteral("b")) + QLatin1Char('/');
        program = tmp.filePath(QStringLiteral("prog")) + QLatin1Char('/');
        for (const QString& folder : {a, b, program})
            QDir().mkpath(folder);
        for (int i = 0; i < Files; ++i) {
            const QString name = QStringLiteral("IMG_%1.JPG").arg(i, 5, 10, QLatin1Char('0'));
            names << name;
            QFile f(a + name);
            if (!f.open(QIODevice::WriteOnly) || f.write("0123456789abcdef") != 16)
                std::abort();
        }
    }

    // Builds the job for one direction: forth moves every file from a to b, otherwise from b back
    // to a. Each file is assigned the same target folder, so the run moves exactly names.size()
    // files.
    void fillJob(JobModel& job, bool forth) const {
        const QString& from = forth ? a : b;
        const QString& to = forth ? b : a;
        QStringList files;
        for (const QString& n : names)
            files << from + n;
        job.replaceFiles(files);
        for (int i = 0; i < names.size(); ++i)
            job.setAssignment(i, to);
    }
};

// Measures the move as the user gets it: from starting the progress dialog until its end callback
// quits the local loop. Job setup and the final check run with timing paused.
void BM_MoveUnderDialog(benchmark::State& state) {
    Tree tree;
    QWidget window;
    JobModel job;
    MemoryStatusSink status;
    SystemFileOps ops;
    bool forth = true;
    for (auto _ : state) {
        state.PauseTiming();
        tree.fillJob(job, forth);
        // The run is held by a shared pointer because it is passed to RunProgressDialog::start,
        // which takes it by that pointer.
        auto run =
            std::make_shared<MoveCopyRun>(job, ProgramPaths(tree.program, QStringLiteral("velkar")),
                                          status, ops, [](const QString&) {});
        run->prepare(TransferMode::Move);
        state.ResumeTiming();
        QEventLoop loop;
        RunProgressDialog::start(run, QStringLiteral("Move"), &window,
                                 [&](std::exception_ptr) { loop.quit(); });
        loop.exec();
        state.PauseTiming();
        if (run->finish().processed != Files)
            state.SkipWithError("not every file was moved");
        // Alternating the direction each round puts the files back where the next round's job
        // expects them; with 10 iterations per repetition the files end in a.
        forth = !forth;
        state.ResumeTiming();
    }
}

// The same move with no dialog: work() runs on this thread, so any gap from the dialog run is the
// cost of the dialog and its reports.
void BM_MoveAlone(benchmark::State& state) {
    Tree tree;
    JobModel job;
    MemoryStatusSink status;
    SystemFileOps ops;
    bool forth = true;
    for (auto _ : state) {
        state.PauseTiming();
        tree.fillJob(job, forth);
        MoveCopyRun run(job, ProgramPaths(tree.program, QStringLiteral("velkar")), status, ops,
                        [](const QString&) {});
        run.prepare(TransferMode::Move);
        state.ResumeTiming();
        run.work();
        state.PauseTiming();
        if (run.finish().processed != Files)
            state.SkipWithError("not every file was moved");
        forth = !forth;
        state.ResumeTiming();
    }
}

BENCHMARK(BM_MoveUnderDialog)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);
BENCHMARK(BM_MoveAlone)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

// Keeps the fastest per-iteration time of each benchmark across its repetitions. Real time is used
// because the dialog run spans threads and the event loop, which CPU time of this thread would not
// cover.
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
    std::map<std::string, double> fastest;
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
    // The ratio is printed only when both benchmarks produced an error-free run; for example, 220
    // ms under the dialog and 200 ms alone print 1.10.
    if (reporter.fastest.count("BM_MoveUnderDialog") && reporter.fastest.count("BM_MoveAlone"))
        std::printf("move under its dialog / move alone: %.2f (for information)\n",
                    reporter.fastest["BM_MoveUnderDialog"] / reporter.fastest["BM_MoveAlone"]);
    benchmark::Shutdown();
    return 0;
}
