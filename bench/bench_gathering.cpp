// A recursive drop of a folder tree with 100,000 JPEG names on the main
// window, against a plain recursive walk that collects the same names. The
// drop should cost at most half as much again as the walk (ratio <= 1.5):
// the name passes, the duplicate index, the name order, the job and the
// file box included. The time until the first picture is on screen (drop, then the
// paint that decodes it) is reported as well; the first file of the list
// holds a real 12 megapixel photo, the others are empty.

#include "app/MainWindow.h"
#include "app/PictureArea.h"
#include "platform/PlatformServices.h"
#include "support/BenchMeasures.h"
#include "support/JpegFixtures.h"
#include "util/FolderSearch.h"
#include "util/PathList.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;
constexpr int kFiles = kFolders * kFilesPerFolder;

struct Fixture {
    QTemporaryDir home;
    QTemporaryDir tree;
    QString firstFile;

    Fixture() {
        char name[32];
        for (int d = 0; d < kFolders; ++d) {
            std::snprintf(name, sizeof name, "folder%03d", d / 10);
            fs::path dir = fs::path(tree.path().toStdString()) / name;
            std::snprintf(name, sizeof name, "day%03d", d);
            dir /= name;
            fs::create_directories(dir);
            for (int f = 0; f < kFilesPerFolder; ++f) {
                std::snprintf(name, sizeof name, "IMG_%04d.JPG", f);
                std::ofstream(dir / name);
            }
        }
        // The list starts with the first name of the first folder.
        firstFile = tree.filePath(QStringLiteral("folder000/day000/IMG_0000.JPG"));
        velkar::test::writeFile(firstFile, velkar::test::encodeJpeg(4000, 3000, 90));
        // Recursive search on, the rest at their defaults.
        QFile settings(home.filePath(QStringLiteral("velkar.INI")));
        if (!settings.open(QIODevice::WriteOnly) ||
            settings.write("[Advanced]\r\nRecursiveSearch=1\r\n") < 0)
            std::abort();
    }

    std::unique_ptr<velkar::MainWindow> window() const {
        auto w = std::make_unique<velkar::MainWindow>(
            velkar::ProgramPaths(home.path(), QStringLiteral("velkar")), QStringList(),
            velkar::PlatformServices::real());
        w->start();
        // The start recovers and opens its data file, if any, on workers;
        // drops are refused until it is through.
        velkar::bench::waitUntil([&] { return w->isIdle(); });
        w->job().options.recursiveSearch = true;
        return w;
    }
};

// Drops the paths on the window as the desktop does.
void drop(QWidget* window, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    const QPoint at(100, 100);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    QDropEvent dropped(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &dropped);
}

Fixture* g_fixture = nullptr;

void BM_DropFolderTree(benchmark::State& state) {
    const bool paint = state.range(0) != 0;
    auto w = g_fixture->window();
    const auto* area = w->findChild<velkar::PictureArea*>(QStringLiteral("pictureArea"));
    const QStringList dropped{g_fixture->tree.path()};
    for (auto _ : state) {
        drop(w.get(), dropped);
        // The drop is gathered on a worker and taken into the job on the
        // window thread; the window takes commands again once it is.
        while (!w->commandsEnabled())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (paint) {
            // The first picture decodes on a worker: painted is when it is
            // on screen.
            while (area->isDecoding())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            benchmark::DoNotOptimize(area->pictureView()->grab());
        }
        if (w->job().fileCount() != kFiles || w->job().file(0) != g_fixture->firstFile ||
            (paint && area->picture().needsDecoding())) {
            state.SkipWithError("the drop did not gather the tree or show its first picture");
            break;
        }
        // After a drop the first picture and the ones after it decode on
        // workers; the next drop is measured without them taking the cores.
        state.PauseTiming();
        while (area->isDecoding() || area->isPrefetching())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_DropFolderTree)
    ->ArgName("first_picture_painted")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(3);

bool endsWithJpgNoCase(const std::string& s) {
    if (s.size() < 4)
        return false;
    const char* e = s.data() + s.size() - 4;
    return e[0] == '.' && (e[1] | 0x20) == 'j' && (e[2] | 0x20) == 'p' && (e[3] | 0x20) == 'g';
}

void BM_PlainRecursiveWalk(benchmark::State& state) {
    const fs::path root = g_fixture->tree.path().toStdString();
    for (auto _ : state) {
        QStringList names;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file() && endsWithJpgNoCase(entry.path().native()))
                names << QString::fromStdString(entry.path().native());
        }
        if (names.size() != kFiles) {
            state.SkipWithError("wrong number of files found");
            break;
        }
        benchmark::DoNotOptimize(names);
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_PlainRecursiveWalk)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3);

// Each benchmark runs three times; the ratio compares the fastest
// repetition of each, which a busy machine disturbs least.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.benchmark_name();
            const std::string key = name.substr(0, name.find("/min_time"));
            const double ms = run.GetAdjustedRealTime();
            if (!realMs.count(key) || ms < realMs[key])
                realMs[key] = ms;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> realMs;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Fixture fixture;
    g_fixture = &fixture;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string drop = "BM_DropFolderTree/first_picture_painted:0";
    const std::string shown = "BM_DropFolderTree/first_picture_painted:1";
    const std::string walk = "BM_PlainRecursiveWalk";
    std::fflush(stdout);
    if (reporter.realMs.count(drop) && reporter.realMs.count(walk))
        std::cout << "drop / plain walk: real time ratio "
                  << reporter.realMs[drop] / reporter.realMs[walk] << " (goal <= 1.5)\n";
    if (reporter.realMs.count(shown))
        std::cout << "time from the drop to the first picture painted: " << reporter.realMs[shown]
                  << " ms\n";
    g_fixture = nullptr;
    benchmark::Shutdown();
    return 0;
}
