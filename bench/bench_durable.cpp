// What it costs that a run's files are on the disk before the run ends:
//  - a copy run of 1,000 photos (3 MB each), which flushes every copy and
//    the folders that hold them, against `cp` of the same files followed by
//    `sync`;
//  - a move of 1,000 files to the trash, each info file on the disk before
//    its file moves, against `gio trash` of the same files (which flushes
//    nothing).
// The goals: the copy at most 1.3 times `cp` and `sync`, the trash at most
// twice `gio trash`. Each benchmark runs three times, one run each; the
// ratios compare the fastest runs.

#include "core/JobModel.h"
#include "sorting/MoveCopyRun.h"
#include "support/FastestReporter.h"
#include "support/PhotoTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Files = 1000;
constexpr int PhotoSize = 3 << 20;
constexpr int TrashedSize = 64 << 10;

// The photos, and a home for the trash that the run and `gio` share.
struct Tree : velkar::bench::PhotoTree {
    QString dataHome = tmp.filePath(QStringLiteral("data"));

    explicit Tree(int size) : PhotoTree(Files, size) { QDir().mkpath(dataHome); }

    QStringList sources() const { return files(a); }

    // Every folder emptied and on the disk, so that a run starts with no
    // writing of an earlier one still waiting.
    void reset() const {
        clear(b);
        QDir(dataHome + QStringLiteral("/Trash")).removeRecursively();
        makeSources();
        ::sync();
    }
};

Tree& photoTree() {
    static Tree tree(PhotoSize);
    return tree;
}

Tree& trashTree() {
    static Tree tree(TrashedSize);
    qputenv("XDG_DATA_HOME", QFile::encodeName(tree.dataHome));
    return tree;
}

void BM_DurableCopyRun(benchmark::State& state) {
    Tree& tree = photoTree();
    velkar::JobModel job;
    for (auto _ : state) {
        state.PauseTiming();
        tree.reset();
        tree.fillJob(job, tree.a, tree.b);
        state.ResumeTiming();
        if (tree.run(job, velkar::TransferMode::Copy).processed != Files)
            state.SkipWithError("not every file was copied");
    }
}

void BM_CpThenSync(benchmark::State& state) {
    Tree& tree = photoTree();
    for (auto _ : state) {
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
        if (QProcess::execute(QStringLiteral("cp"), QStringList{QStringLiteral("--")} +
                                                        tree.sources() + QStringList{tree.b}) != 0)
            state.SkipWithError("cp failed");
        ::sync();
    }
}

void BM_TrashRun(benchmark::State& state) {
    Tree& tree = trashTree();
    velkar::JobModel job;
    for (auto _ : state) {
        state.PauseTiming();
        tree.reset();
        tree.fillJob(job, tree.a, velkar::trashAssignment());
        state.ResumeTiming();
        if (tree.run(job, velkar::TransferMode::Move).trashed != Files)
            state.SkipWithError("not every file went to the trash");
    }
}

void BM_GioTrash(benchmark::State& state) {
    Tree& tree = trashTree();
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty()) {
        state.SkipWithError("no gio");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
        if (QProcess::execute(gio, QStringList{QStringLiteral("trash"), QStringLiteral("--")} +
                                       tree.sources()) != 0)
            state.SkipWithError("gio trash failed");
    }
}

BENCHMARK(BM_DurableCopyRun)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_CpThenSync)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_TrashRun)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_GioTrash)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    velkar::bench::FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    reporter.ratio("BM_DurableCopyRun", "BM_CpThenSync", "goal <= 1.3");
    reporter.ratio("BM_TrashRun", "BM_GioTrash", "goal <= 2");
    benchmark::Shutdown();
    return 0;
}
