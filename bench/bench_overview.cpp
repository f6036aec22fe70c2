// The overview's thumbnails, two goals, three runs each:
//
//  1. Making: 500 photos of 24 MP (6000 x 4000, no EXIF thumbnail) from a
//     cold cache until every thumbnail is in the desktop's cache, against a
//     plain 1/8 libjpeg decoding of the same files one after another on one
//     core, in the same run. Goal: at most 0.75 of it (two workers).
//  2. A job of 100,000 files with a warm cache: the overview opens and shows
//     its first screen of thumbnails within 300 ms, and the peak resident
//     size grows by at most 200 MB while it is scrolled through to the end.
//     Each run is a process of its own, so that its peak is its own.
//  3. An assignment in the overview of 100,000 files, scrolled far down: how
//     long the key press holds the window thread (the grouping and the rows
//     reported changed), the longest the window thread is busy at a time
//     after it while the grid is laid out again, and how long until the
//     grid is back where the user had it.
//
// The photos are one encoded photo written under 500 names (each file is
// decoded in full all the same). VELKAR_BENCH_PHOTOS and VELKAR_BENCH_FILES
// make the sets smaller for a quick look, VELKAR_BENCH_PART=1, 2 or 3 runs one
// part alone. MB are millions of bytes.

#include "app/OverviewModel.h"
#include "app/OverviewView.h"
#include "core/JobModel.h"
#include "images/JpegDecoder.h"
#include "images/ThumbnailCache.h"
#include "images/ThumbnailProvider.h"
#include "support/JpegFixtures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

#include <sys/resource.h>

using namespace velkar;
using namespace velkar::test;

namespace {

int setting(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024 / 1e6;
}

// User and system time of the whole process so far.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// ---------------------------------------------------------------- 1. making

QStringList writePhotos(const QString& folder, int count) {
    std::printf("writing %d photos of 6000 x 4000 ...\n", count);
    std::fflush(stdout);
    const QByteArray photo = encodeJpeg(6000, 4000, 90, false, JpegKind::Colour, photoSample);
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path =
            QStringLiteral("%1/photo%2.jpg").arg(folder).arg(i, 4, 10, QChar(u'0'));
        if (!writeBytes(path, photo))
            qFatal("cannot write %s", qPrintable(path));
        paths << path;
    }
    std::printf("  %.1f MB each\n", photo.size() / 1e6);
    return paths;
}

// The wall time, and in *cpu the processor time it took.
double plainDecodeSeconds(const QStringList& paths, double* cpu) {
    QElapsedTimer timer;
    const double cpuBefore = cpuSeconds();
    timer.start();
    JpegSettings settings;
    settings.scale = 3;
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        QImage image;
        if (!JpegDecoder::decode(file.readAll(), settings, nullptr, &image).ok)
            qFatal("cannot decode %s", qPrintable(path));
    }
    *cpu = cpuSeconds() - cpuBefore;
    return timer.nsecsElapsed() / 1e9;
}

// The wall time, and in *cores the processor time spent per second of it: 2
// when both workers had a core each the whole time. On a machine shared
// with other work it shows how much of the goal's two cores there was.
double thumbnailSeconds(const QStringList& paths, const QString& cacheRoot, double* cores) {
    QDir(cacheRoot).removeRecursively();
    ThumbnailProvider provider{ThumbnailCache(cacheRoot)};
    int ready = 0;
    QObject::connect(&provider, &ThumbnailProvider::thumbnailReady, &provider,
                     [&](const QString&, const QImage&, bool failed) {
                         if (failed)
                             qFatal("a thumbnail failed");
                         if (++ready == paths.size())
                             QCoreApplication::quit();
                     });
    QElapsedTimer timer;
    const double cpuBefore = cpuSeconds();
    timer.start();
    for (const QString& path : paths)
        provider.thumbnail(path);
    QCoreApplication::exec();
    const double wall = timer.nsecsElapsed() / 1e9;
    *cores = (cpuSeconds() - cpuBefore) / wall;
    return wall;
}

void benchMaking(const QString& folder) {
    const QStringList photos = writePhotos(folder, setting("VELKAR_BENCH_PHOTOS", 500));
    const QString cacheRoot = folder + QStringLiteral("/cold-cache/thumbnails");
    std::printf("1. thumbnails of %lld photos (goal: <= 0.75 x the one-core 1/8 decoding)\n",
                qlonglong(photos.size()));
    for (int run = 1; run <= 3; ++run) {
        double plainCpu = 0;
        const double plain = plainDecodeSeconds(photos, &plainCpu);
        double cores = 0;
        const double made = thumbnailSeconds(photos, cacheRoot, &cores);
        // The processor time of both tells the work apart from the cores
        // the machine had to spare for it.
        std::printf("  run %d: 1/8 decoding on one core %.2f s, thumbnails in the cache %.2f s"
                    " (%.2f cores busy), ratio %.2f %s; processor time %.2f x the decoding's\n",
                    run, plain, made, cores, made / plain, made / plain <= 0.75 ? "ok" : "MISSED",
                    made * cores / plainCpu);
        std::fflush(stdout);
    }
}

// ---------------------------------------------------------------- 2. a large job

// The job's files are links to one small picture: each is a path of its
// own with its own thumbnail, and the set is made and removed in a fraction
// of the time 100,000 files take. The thumbnails have a photo's detail, so
// that reading them costs what reading real ones does.
QStringList writeLargeJob(const QString& folder, const QString& cacheRoot, int count) {
    std::printf("writing %d small pictures and their thumbnails ...\n", count);
    std::fflush(stdout);
    const QString picture = folder + QStringLiteral("/small.jpg");
    if (!writeBytes(picture, encodeJpeg(64, 48)))
        qFatal("cannot write %s", qPrintable(picture));
    const ThumbnailCache cache(cacheRoot);
    const QImage thumb =
        QImage::fromData(encodeJpeg(128, 85, 90, false, JpegKind::Colour, photoSample));
    QStringList paths;
    paths.reserve(count);
    QDir().mkpath(folder + QStringLiteral("/job"));
    for (int i = 0; i < count; ++i) {
        const QString path =
            QStringLiteral("%1/job/f%2.jpg").arg(folder).arg(i, 6, 10, QChar(u'0'));
        if (!QFile::link(picture, path) ||
            !cache.write(path, ThumbnailCache::modificationTime(path), thumb,
                         ThumbnailSize::Normal))
            qFatal("cannot write %s", qPrintable(path));
        paths << path;
    }
    return paths;
}

// The rows the view shows now: every file row whose rectangle meets the
// viewport. The rows run down the view in their order, so the first one on
// screen is found by halving.
QList<QModelIndex> visibleFiles(const OverviewView& view) {
    QList<QModelIndex> shown;
    const QRect area = view.viewport()->rect();
    const OverviewModel& model = *view.overviewModel();
    int low = 0;
    int high = model.rowCount() - 1;
    while (low < high) {
        const int middle = (low + high) / 2;
        const QRect rect = view.visualRect(model.index(middle));
        if (rect.isValid() && rect.bottom() < area.top())
            low = middle + 1;
        else
            high = middle;
    }
    for (int row = low; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        const QRect rect = view.visualRect(index);
        if (!rect.isValid() || rect.top() > area.bottom())
            break;
        if (rect.intersects(area) && !model.isHeader(index))
            shown << index;
    }
    return shown;
}

bool allShown(const QList<QModelIndex>& indexes) {
    for (const QModelIndex& index : indexes) {
        if (index.data(Qt::DecorationRole).value<QImage>().isNull())
            return false;
    }
    return !indexes.isEmpty();
}

int scrollChild(const QString& listFile, const QString& cacheRoot) {
    QFile list(listFile);
    if (!list.open(QIODevice::ReadOnly))
        return 2;
    const QStringList paths = QString::fromUtf8(list.readAll()).split(u'\n', Qt::SkipEmptyParts);
    JobModel job;
    job.setDestinations({{QStringLiteral("Apple"), QStringLiteral("/a/")},
                         {QStringLiteral("Banana"), QStringLiteral("/b/")}});
    job.replaceFiles(paths);
    for (int i = 0; i < job.fileCount(); i += 3)
        job.setAssignment(i, i % 2 ? QStringLiteral("/a/") : QStringLiteral("/b/"));
    job.setCurrentIndex(0);

    OverviewView view(
        job, [] { return true; }, ThumbnailCache(cacheRoot));
    view.resize(1200, 800);
    view.show();
    const double before = peakMegabytes();

    QElapsedTimer timer;
    double firstScreen = -1;
    int pages = 0;
    int pagesCutShort = 0;
    // How long one screen may take to show its thumbnails before the scroll
    // goes on without them: a stall is reported, not waited out.
    constexpr qint64 MaxWaitPerScreenMs = 2000;
    QElapsedTimer onScreen;
    // Looked at every few milliseconds, as a user's eye would: a busy loop
    // here would take the processor from the workers it waits for.
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, &view, [&] {
        if (!allShown(visibleFiles(view))) {
            if (firstScreen < 0 || onScreen.elapsed() < MaxWaitPerScreenMs)
                return;
            ++pagesCutShort;
        }
        if (firstScreen < 0) {
            firstScreen = timer.nsecsElapsed() / 1e6;
            timer.restart();
        }
        // The layout goes on in batches while the first screens show: the
        // end is where the job's last file is on screen.
        const QModelIndex last = view.model()->index(view.model()->rowCount() - 1, 0);
        QScrollBar* bar = view.verticalScrollBar();
        if (view.visualRect(last).intersects(view.viewport()->rect())) {
            tick.stop();
            QCoreApplication::quit();
            return;
        }
        bar->setValue(bar->value() + bar->pageStep());
        onScreen.restart();
        ++pages;
    });
    timer.start();
    view.enter();
    tick.start();
    QCoreApplication::exec();
    const double scrolled = timer.nsecsElapsed() / 1e9;
    const double grown = peakMegabytes() - before;
    std::printf("  first screen %.0f ms %s; %d screens scrolled in %.1f s (%d of them moved on"
                " before all their thumbnails showed); peak resident size grew %.0f MB %s\n",
                firstScreen, firstScreen <= 300 ? "ok" : "MISSED", pages, scrolled, pagesCutShort,
                grown, grown <= 200 ? "ok" : "MISSED");
    std::fflush(stdout);
    return 0;
}

void benchLargeJob(const QString& folder, const char* program) {
    const QString cacheRoot = folder + QStringLiteral("/warm-cache/thumbnails");
    const QStringList paths =
        writeLargeJob(folder, cacheRoot, setting("VELKAR_BENCH_FILES", 100000));
    const QString listFile = folder + QStringLiteral("/job.txt");
    if (!writeBytes(listFile, paths.join(u'\n').toUtf8()))
        qFatal("cannot write the job list");
    std::printf("2. overview of %lld files, warm cache (goals: first screen <= 300 ms, "
                "peak grows <= 200 MB)\n",
                qlonglong(paths.size()));
    for (int run = 1; run <= 3; ++run) {
        std::printf("  run %d:", run);
        std::fflush(stdout);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QString::fromLocal8Bit(program),
                    {QStringLiteral("--scroll"), listFile, cacheRoot});
        child.waitForFinished(-1);
    }
}

// ---------------------------------------------------------------- 3. an assignment

// Whether the grid is laid out to its end at the scroll position it had.
bool laidOutAt(const OverviewView& view, int position) {
    const QAbstractItemModel& model = *view.model();
    const QScrollBar* bar = view.verticalScrollBar();
    const QModelIndex last = model.index(model.rowCount() - 1, 0);
    return bar->value() == position &&
           view.visualRect(last).bottom() + bar->value() >= bar->maximum();
}

void benchAssignment() {
    const int count = setting("VELKAR_BENCH_FILES", 100000);
    std::printf("3. an assignment in the overview of %d files, scrolled three quarters down\n",
                count);
    // Files that are not there: their placeholders come at once, and the
    // window thread's work is the overview's own.
    QTemporaryDir dir;
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i)
        paths << dir.filePath(QStringLiteral("f%1.jpg").arg(i, 6, 10, QChar(u'0')));
    JobModel job;
    job.setDestinations({{QStringLiteral("Apple"), QStringLiteral("/a/")},
                         {QStringLiteral("Banana"), QStringLiteral("/b/")}});
    job.replaceFiles(paths);
    for (int i = 0; i < job.fileCount(); i += 3)
        job.setAssignment(i, i % 2 ? QStringLiteral("/a/") : QStringLiteral("/b/"));
    OverviewView view(
        job, [] { return true; }, ThumbnailCache(dir.filePath(QStringLiteral("cache"))));
    view.resize(1200, 800);
    view.show();
    view.enter();
    QScrollBar* bar = view.verticalScrollBar();

    // Ticks every millisecond on the window thread: the longest gap between
    // two is the longest the window was busy at a time.
    QTimer tick;
    tick.setInterval(1);
    QElapsedTimer sinceTick;
    double longestGap = 0;
    std::function<void()> onTick;
    QObject::connect(&tick, &QTimer::timeout, &view, [&] {
        longestGap = qMax(longestGap, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
        onTick();
    });
    const auto waitFor = [&](const std::function<bool()>& done) {
        onTick = [&] {
            if (done())
                QCoreApplication::quit();
        };
        sinceTick.start();
        tick.start();
        QCoreApplication::exec();
        tick.stop();
    };
    waitFor([&] { return laidOutAt(view, bar->value()) && bar->maximum() > 0; });

    for (int run = 1; run <= 3; ++run) {
        bar->setValue(bar->maximum() * 3 / 4 - run * bar->pageStep());
        const int position = bar->value();
        // An unassigned file in the middle of the screen.
        const OverviewModel& model = *view.overviewModel();
        const QList<QModelIndex> shown = visibleFiles(view);
        QModelIndex file;
        for (qsizetype i = shown.size() / 2; i < shown.size() && !file.isValid(); ++i) {
            if (job.assignment(model.jobRow(shown.at(i))).isEmpty())
                file = shown.at(i);
        }
        if (!file.isValid())
            qFatal("no unassigned file on screen");
        view.selectJobRows({model.jobRow(file)});

        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(&view, &press);
        const double key = timer.nsecsElapsed() / 1e6;
        longestGap = 0;
        waitFor([&] { return laidOutAt(view, position); });
        const double back = timer.nsecsElapsed() / 1e6;
        std::printf("  run %d: key press %.1f ms; then the window thread busy at most %.1f ms at"
                    " a time; grid laid out again at its place after %.0f ms\n",
                    run, key, longestGap, back);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--scroll")
        return scrollChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    // VELKAR_BENCH_PART=1, 2 or 3 runs only that part.
    const int part = setting("VELKAR_BENCH_PART", 0);
    if (part == 0 || part == 1)
        benchMaking(dir.path());
    if (part == 0 || part == 2)
        benchLargeJob(dir.path(), argv[0]);
    if (part == 0 || part == 3)
        benchAssignment();
    return 0;
}
