// Move and copy runs against the plainest loops over the same files:
//  - moving 10,000 files within one file system, against rename(2) in a loop;
//    and, for information, the same move under its progress dialog until the
//    window learns that it has ended, against the move alone: the run
//    reports every file, and the window must not be left working through
//    those reports after the files have moved;
//  - copying 1,000 files of 1 MB, against std::filesystem::copy_file (the
//    platform's own copy) and against a read/write loop, for information:
//    the run makes its copies durable before it ends, which neither loop
//    does (bench_durable measures that against `cp` and `sync`).
// The goal is a move at most 1.3 times the plain loop: the no-replace
// checks, the job bookkeeping and the logs must stay small beside the file
// system work.

#include "app/RunProgressDialog.h"
#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "core/StatusSink.h"
#include "sorting/MoveCopyRun.h"
#include "support/FastestReporter.h"
#include "support/PhotoTree.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QWidget>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int MoveFiles = 10000;
constexpr int CopyFiles = 1000;
constexpr int CopySize = 1 << 20;

using Tree = velkar::bench::PhotoTree;

void BM_MoveRun(benchmark::State& state) {
    Tree tree(MoveFiles, 16);
    bool forth = true;
    velkar::JobModel job; // outside the loop: its teardown is no part of a run
    for (auto _ : state) {
        state.PauseTiming();
        tree.fillJob(job, forth ? tree.a : tree.b, forth ? tree.b : tree.a);
        state.ResumeTiming();
        const auto result = tree.run(job, velkar::TransferMode::Move);
        if (result.processed != MoveFiles)
            state.SkipWithError("not every file was moved");
        forth = !forth;
    }
    state.SetItemsProcessed(state.iterations() * MoveFiles);
}

// As BM_MoveRun, with the work on a worker under its progress dialog, as
// the window runs it, until the window hears of the end.
void BM_MoveUnderDialog(benchmark::State& state) {
    Tree tree(MoveFiles, 16);
    bool forth = true;
    velkar::JobModel job;
    velkar::MemoryStatusSink status;
    velkar::SystemFileOps ops;
    QWidget window;
    for (auto _ : state) {
        state.PauseTiming();
        tree.fillJob(job, forth ? tree.a : tree.b, forth ? tree.b : tree.a);
        state.ResumeTiming();
        auto run = std::make_shared<velkar::MoveCopyRun>(
            job, velkar::ProgramPaths(tree.program, QStringLiteral("velkar")), status, ops,
            [](const QString&) {});
        run->prepare(velkar::TransferMode::Move);
        QEventLoop loop;
        velkar::RunProgressDialog::start(run, QStringLiteral("Move"), &window,
                                         [&](std::exception_ptr) { loop.quit(); });
        loop.exec();
        if (run->finish().processed != MoveFiles)
            state.SkipWithError("not every file was moved");
        forth = !forth;
    }
    state.SetItemsProcessed(state.iterations() * MoveFiles);
}

void BM_MoveRenameLoop(benchmark::State& state) {
    Tree tree(MoveFiles, 16);
    std::vector<std::string> a, b;
    for (const QString& n : tree.names) {
        a.push_back(QFile::encodeName(tree.a + n).toStdString());
        b.push_back(QFile::encodeName(tree.b + n).toStdString());
    }
    bool forth = true;
    for (auto _ : state) {
        const auto& from = forth ? a : b;
        const auto& to = forth ? b : a;
        for (size_t i = 0; i < from.size(); ++i) {
            if (std::rename(from[i].c_str(), to[i].c_str()) != 0)
                state.SkipWithError("rename failed");
        }
        forth = !forth;
    }
    state.SetItemsProcessed(state.iterations() * MoveFiles);
}

// The copy benchmarks share one set of source files, so that every one of
// them reads files in the same state of the page cache.
Tree& copyTree() {
    static Tree tree(CopyFiles, CopySize);
    return tree;
}

void BM_CopyRun(benchmark::State& state) {
    Tree& tree = copyTree();
    velkar::JobModel job;
    for (auto _ : state) {
        state.PauseTiming();
        tree.clear(tree.b);
        ::sync();
        tree.fillJob(job, tree.a, tree.b);
        state.ResumeTiming();
        const auto result = tree.run(job, velkar::TransferMode::Copy);
        if (result.processed != CopyFiles)
            state.SkipWithError("not every file was copied");
    }
    state.SetBytesProcessed(state.iterations() * qint64(CopyFiles) * CopySize);
}

void BM_CopyPlatformLoop(benchmark::State& state) {
    Tree& tree = copyTree();
    for (auto _ : state) {
        state.PauseTiming();
        tree.clear(tree.b);
        ::sync();
        state.ResumeTiming();
        for (const QString& n : tree.names) {
            std::error_code ec;
            std::filesystem::copy_file(QFile::encodeName(tree.a + n).toStdString(),
                                       QFile::encodeName(tree.b + n).toStdString(), ec);
            if (ec)
                state.SkipWithError("copy failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * qint64(CopyFiles) * CopySize);
}

void BM_CopyReadWriteLoop(benchmark::State& state) {
    Tree& tree = copyTree();
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        state.PauseTiming();
        tree.clear(tree.b);
        ::sync();
        state.ResumeTiming();
        for (const QString& n : tree.names) {
            const int in = ::open(QFile::encodeName(tree.a + n).constData(), O_RDONLY);
            const int out = ::open(QFile::encodeName(tree.b + n).constData(),
                                   O_WRONLY | O_CREAT | O_EXCL, 0644);
            ssize_t got;
            while ((got = ::read(in, buffer.data(), buffer.size())) > 0) {
                if (::write(out, buffer.data(), size_t(got)) != got)
                    state.SkipWithError("write failed");
            }
            ::close(in);
            ::close(out);
        }
    }
    state.SetBytesProcessed(state.iterations() * qint64(CopyFiles) * CopySize);
}

// Each benchmark runs several times; the ratios at the end compare the
// fastest repetition of each, which a busy machine disturbs least.
BENCHMARK(BM_MoveRun)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);
BENCHMARK(BM_MoveUnderDialog)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);
BENCHMARK(BM_MoveRenameLoop)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);
BENCHMARK(BM_CopyRun)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);
BENCHMARK(BM_CopyPlatformLoop)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);
BENCHMARK(BM_CopyReadWriteLoop)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // for the progress dialog
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    velkar::bench::FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    reporter.ratio("BM_MoveRun", "BM_MoveRenameLoop", "goal <= 1.3");
    reporter.ratio("BM_MoveUnderDialog", "BM_MoveRun", "for information");
    reporter.ratio("BM_CopyRun", "BM_CopyReadWriteLoop", "for information");
    reporter.ratio("BM_CopyRun", "BM_CopyPlatformLoop", "for information");
    benchmark::Shutdown();
    return 0;
}
