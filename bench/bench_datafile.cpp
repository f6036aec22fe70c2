// Loading and saving a data file of 100,000 existing files, each against the
// plain work it cannot avoid, in the same run:
//  - load: reading the file, splitting it into lines and one stat per path;
//  - save: writing the same bytes to a file, plainly and through the
//    temporary file renamed into place (flushed to disk before the rename).
// The repetitions of all sides are interleaved, so that a slow spell of the
// machine or its disk does not fall on one side only, and the ratios are
// taken between medians of the wall-clock times.

#include "core/DataFile.h"
#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "core/StatusSink.h"
#include "util/TextCodec.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace velkar;

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;

struct Fixture {
    QTemporaryDir dir;
    QString dataFile;
    QString saveTarget;
    QString plainTarget;
    JobModel job;
    QByteArray bytes;

    Fixture() {
        QStringList files;
        QStringList folders;
        files.reserve(kFolders * kFilesPerFolder);
        for (int f = 0; f < kFolders; ++f) {
            const QString folder = dir.filePath(QStringLiteral("images/folder %1/").arg(f));
            QDir().mkpath(folder);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const QString path =
                    folder + QStringLiteral("写真_%1.jpg").arg(i, 5, 10, QChar('0'));
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly))
                    qFatal("cannot create %s", qPrintable(path));
                files.append(path);
                // A third of the files have a destination.
                folders.append(i % 3 == 0 ? QStringLiteral("/sorted/group %1/").arg(i % 10)
                                          : QString());
            }
        }
        job.setFiles(files, folders, int(files.size() / 2));
        dataFile = dir.filePath(QStringLiteral("job.kvx"));
        saveTarget = dir.filePath(QStringLiteral("saved.kvx"));
        plainTarget = dir.filePath(QStringLiteral("plain.kvx"));
        MemoryStatusSink status;
        writeDataFile(job.entries(), job.currentIndex(), dataFile);
        bytes = dataFileBytes(job.entries(), job.currentIndex());
    }
    ProgramPaths paths() const {
        return ProgramPaths(dir.filePath(QStringLiteral("prog")), QStringLiteral("velkar"));
    }
};

void LoadDataFileBench(benchmark::State& state, Fixture* fx) {
    const ProgramPaths paths = fx->paths();
    for (auto _ : state) {
        JobModel job;
        MemoryStatusSink status;
        const DataLoadResult result = loadDataFile(job, fx->dataFile, paths, status);
        benchmark::DoNotOptimize(result.position);
        if (job.fileCount() != kFolders * kFilesPerFolder)
            state.SkipWithError("files went missing");
    }
}

// The least a load has to do: read the text, split it into lines, take each
// line's path and stat it once.
void PlainReadAndStat(benchmark::State& state, Fixture* fx) {
    for (auto _ : state) {
        QFile file(fx->dataFile);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read");
            break;
        }
        const QString text = QString::fromUtf8(file.readAll());
        int existing = 0;
        const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QString& line = lines.at(i);
            const QString path =
                line.startsWith(u'"') ? line.mid(1, line.indexOf(u'"', 1) - 1) : line;
            struct stat st;
            if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
                ++existing;
        }
        benchmark::DoNotOptimize(existing);
        if (existing != kFolders * kFilesPerFolder)
            state.SkipWithError("files went missing");
    }
}

void SaveDataFileBench(benchmark::State& state, Fixture* fx) {
    for (auto _ : state) {
        MemoryStatusSink status;
        writeDataFile(fx->job.entries(), fx->job.currentIndex(), fx->saveTarget);
    }
    state.SetBytesProcessed(state.iterations() * fx->bytes.size());
}

void PlainWrite(benchmark::State& state, Fixture* fx) {
    for (auto _ : state) {
        QFile file(fx->plainTarget);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(fx->bytes) != fx->bytes.size()) {
            state.SkipWithError("cannot write");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * fx->bytes.size());
}

// The same bytes through the temporary file renamed into place that every
// save uses: what is left of a save's time once the text is built.
void PlainAtomicWrite(benchmark::State& state, Fixture* fx) {
    for (auto _ : state)
        writeFileAtomic(fx->plainTarget, fx->bytes);
    state.SetBytesProcessed(state.iterations() * fx->bytes.size());
}

constexpr int kRepetitions = 11;

// Prints the aggregates, then each side against its plain counterpart.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_median[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-32s %10s %10s %7s\n", "median wall time", "ours ms", "plain ms", "ratio");
        ratio("loadDataFile", "PlainReadAndStat");
        ratio("saveDataFile", "PlainWrite");
        ratio("saveDataFile", "PlainAtomicWrite");
    }

private:
    void ratio(const std::string& ours, const std::string& plain) {
        const auto a = m_median.find(ours + "/100000");
        const auto b = m_median.find(plain + "/100000");
        if (a == m_median.end() || b == m_median.end())
            return;
        std::printf("%-32s %10.2f %10.2f %7.2f\n", (ours + " / " + plain).c_str(), a->second,
                    b->second, a->second / b->second);
    }

    std::map<std::string, double> m_median;
};

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    Fixture fixture;
    benchmark::RegisterBenchmark("loadDataFile/100000", LoadDataFileBench, &fixture)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("PlainReadAndStat/100000", PlainReadAndStat, &fixture)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("saveDataFile/100000", SaveDataFileBench, &fixture)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("PlainWrite/100000", PlainWrite, &fixture)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("PlainAtomicWrite/100000", PlainAtomicWrite, &fixture)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
