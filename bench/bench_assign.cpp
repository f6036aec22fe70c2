// Sorting a job key by key: each step stores the destination of the current
// file, makes the next file current and looks up what the destination box
// shows for it, as the console does for every key press, without the picture.
// The time per assignment must not grow with the job: compare the rows for
// 1,000 and 100,000 files (items_per_second, or the per-item time).

#include "core/JobModel.h"
#include "core/StatusSink.h"
#include "sorting/Navigation.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<velkar::JobModel> makeJob(int files) {
    auto job = std::make_unique<velkar::JobModel>();
    QStringList names;
    names.reserve(files);
    for (int i = 0; i < files; ++i)
        names << QStringLiteral("/photos/2026/holiday/IMG_%1.JPG").arg(i, 6, 10, QLatin1Char('0'));
    job->replaceFiles(names);
    job->setDestinations({QStringLiteral("family"), QStringLiteral("friends"),
                          QStringLiteral("landscape"), QStringLiteral("trash")},
                         {QStringLiteral("/photos/family/"), QStringLiteral("/photos/friends/"),
                          QStringLiteral("/photos/landscape/"), QStringLiteral("/photos/trash/")});
    return job;
}

void BM_AssignKeyByKey(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    velkar::MemoryStatusSink status;
    int shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<velkar::JobModel> job = makeJob(files);
        job->setCurrentIndex(0);
        state.ResumeTiming();
        for (int i = 0; i < files; ++i) {
            // Destination 0 is the cancel entry; keys choose 1..4 in turn.
            velkar::assignAndAdvance(*job, 1 + i % 4, status);
            shown += velkar::shownDestination(*job, job->currentIndex());
            shown += velkar::previousDestination(*job);
        }
        benchmark::DoNotOptimize(shown);
        state.PauseTiming();
        job.reset(); // the teardown is not part of the sorting
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * files);
}
BENCHMARK(BM_AssignKeyByKey)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
