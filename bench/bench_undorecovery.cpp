// Undo and start-up recovery of a large run against the run itself: a move
// of 100,000 files, each into a folder of its own (the case in which the
// folders a journal names once made recovery quadratic), with a data file
// listing them all.
//  - BM_Move: the move, saving the data file at its end;
//  - BM_Undo: the undo of that move, reading its journal and saving the
//    data file;
//  - BM_Recovery: a start after the same move was killed just before its
//    end: the journal without its end, the data file as before the run.
//  - BM_BareRenamesOut and BM_BareRenamesBack, for information: the same
//    100,000 renames without a journal or a data file, out of the one
//    folder and back into it with a stat each (as an undo checks each
//    file), which tells what the file system itself costs each way.
// Each timed part starts after a sync (see settle()).
// The goal is an undo and a recovery each at most 1.5 times the move.
// Run with --benchmark_repetitions=3 for three runs.

#include "core/DataFile.h"
#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "core/StatusSink.h"
#include "sorting/MoveCopyRun.h"
#include "sorting/RunRecovery.h"
#include "sorting/UndoRun.h"
#include "support/FastestReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Files = 100000;

struct Tree {
    QTemporaryDir tmp;
    QString in, program, dataFile;
    QStringList sources, folders;
    std::vector<std::string> from, to; // for putting the files back, untimed

    Tree() {
        in = tmp.filePath(QStringLiteral("in")) + QLatin1Char('/');
        program = tmp.filePath(QStringLiteral("prog")) + QLatin1Char('/');
        dataFile = tmp.filePath(QStringLiteral("job.KVX"));
        QDir().mkpath(in);
        QDir().mkpath(program);
        for (int i = 0; i < Files; ++i) {
            const QString name = QStringLiteral("IMG_%1.JPG").arg(i, 6, 10, QLatin1Char('0'));
            const QString folder =
                tmp.filePath(QStringLiteral("out/%1").arg(i, 6, 10, QLatin1Char('0'))) +
                QLatin1Char('/');
            QDir().mkpath(folder);
            QFile f(in + name);
            if (!f.open(QIODevice::WriteOnly) || f.write("0123456789abcdef") != 16)
                std::abort();
            sources << in + name;
            folders << folder;
            from.push_back(QFile::encodeName(folder + name).toStdString());
            to.push_back(QFile::encodeName(in + name).toStdString());
        }
    }

    velkar::ProgramPaths paths() const {
        return velkar::ProgramPaths(program, QStringLiteral("velkar"));
    }

    // The job before the run, saved to its data file.
    void fillJob(velkar::JobModel& job) const {
        job.setFiles(sources, folders, 0);
        job.setDataFileName(dataFile);
        velkar::MemoryStatusSink status;
        velkar::writeDataFile(job.entries(), job.currentIndex(), dataFile);
    }

    void move(velkar::JobModel& job, bool saveAtEnd) const {
        velkar::MemoryStatusSink status;
        velkar::SystemFileOps ops;
        velkar::MoveCopyRun run(job, paths(), status, ops, [&](const QString& path) {
            if (saveAtEnd)
                velkar::writeDataFile(job.entries(), job.currentIndex(), path);
        });
        if (run.run(velkar::TransferMode::Move).processed != Files)
            std::abort();
    }

    void putBack() const {
        for (size_t i = 0; i < from.size(); ++i)
            std::rename(from[i].c_str(), to[i].c_str());
    }
};

// Every timed run starts on a settled disk. Without this, the first
// flush a run makes (its journal's) waits for the file system to commit
// everything the untimed setup before it did: for the undo, the whole
// 100,000-file move it undoes; for the move, only the renames that put the
// files back. The undo was charged for a larger setup than the move.
void settle() {
    ::sync();
}

Tree& tree() {
    static Tree t;
    return t;
}

void BM_Move(benchmark::State& state) {
    Tree& t = tree();
    for (auto _ : state) {
        state.PauseTiming();
        velkar::JobModel job;
        t.fillJob(job);
        settle();
        state.ResumeTiming();
        t.move(job, true);
        state.PauseTiming();
        t.putBack();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Files);
}

void BM_Undo(benchmark::State& state) {
    Tree& t = tree();
    for (auto _ : state) {
        state.PauseTiming();
        velkar::JobModel job;
        t.fillJob(job);
        t.move(job, true);
        settle();
        state.ResumeTiming();
        velkar::MemoryStatusSink status;
        velkar::SystemFileOps ops;
        velkar::UndoRun undo(job, t.paths(), status, ops, [&](const QString& path) {
            velkar::writeDataFile(job.entries(), job.currentIndex(), path);
        });
        if (undo.run().processed != Files)
            state.SkipWithError("not every file came back");
    }
    state.SetItemsProcessed(state.iterations() * Files);
}

void BM_Recovery(benchmark::State& state) {
    Tree& t = tree();
    const QString journal = t.paths().logFile(velkar::runJournalName());
    for (auto _ : state) {
        state.PauseTiming();
        velkar::JobModel job;
        t.fillJob(job);
        t.move(job, false); // killed before the data file was saved...
        QFile file(journal);
        if (!file.open(QIODevice::ReadWrite))
            std::abort();
        const QByteArray bytes = file.readAll();
        file.resize(bytes.lastIndexOf("END,")); // ...and before the journal's end
        file.close();
        settle();
        state.ResumeTiming();
        velkar::SystemFileOps ops;
        const velkar::RecoveryReport report = velkar::recoverInterruptedRun(t.paths(), ops);
        if (report.files != Files || !report.errors.isEmpty())
            state.SkipWithError("the run was not completed");
        state.PauseTiming();
        t.putBack();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Files);
}

void BM_BareRenamesOut(benchmark::State& state) {
    Tree& t = tree();
    for (auto _ : state) {
        state.PauseTiming();
        settle();
        state.ResumeTiming();
        for (size_t i = 0; i < t.from.size(); ++i) {
            if (::renameat2(AT_FDCWD, t.to[i].c_str(), AT_FDCWD, t.from[i].c_str(),
                            RENAME_NOREPLACE) != 0) {
                state.SkipWithError("a rename failed");
                break;
            }
        }
        state.PauseTiming();
        t.putBack();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Files);
}

void BM_BareRenamesBack(benchmark::State& state) {
    // Out first, untimed.
    Tree& t = tree();
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < t.from.size(); ++i)
            std::rename(t.to[i].c_str(), t.from[i].c_str());
        settle();
        state.ResumeTiming();
        for (size_t i = 0; i < t.from.size(); ++i) {
            struct stat st;
            if (::stat(t.from[i].c_str(), &st) != 0 ||
                ::renameat2(AT_FDCWD, t.from[i].c_str(), AT_FDCWD, t.to[i].c_str(),
                            RENAME_NOREPLACE) != 0) {
                state.SkipWithError("a rename failed");
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * Files);
}

} // namespace

BENCHMARK(BM_BareRenamesOut)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BareRenamesBack)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Move)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Recovery)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    velkar::bench::FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.ratio("BM_Undo", "BM_Move", "goal <= 1.5");
    reporter.ratio("BM_Recovery", "BM_Move", "goal <= 1.5");
    reporter.ratio("BM_BareRenamesBack", "BM_BareRenamesOut",
                   "for information: the file system's own");
    benchmark::Shutdown();
    return 0;
}
