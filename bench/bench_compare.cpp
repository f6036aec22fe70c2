// Keeping the best of a burst, as a person culls: two bursts of nine
// 24-megapixel camera photos (6000 x 4000 JPEGs a third of a second apart,
// the date taken in their EXIF), the compare view and the survey in a
// 1600 x 900 view on the offscreen platform, one key every 300 ms.
//
//  - Compare, fitted: from a Page Down (the candidate moves) to the end of
//    the paint of both panes, prefetch on.
//  - Compare at 100 %, both panes zoomed together (Ctrl+1): the same.
//  - Survey: from opening the survey of a nine-frame burst to the end of
//    the paint of all nine panes, nothing of it decoded before, against
//    nine reduced decodes of the same files one after the other on one
//    core (plain libjpeg at the eighth the panes need), in the same run.
//  - Memory: the peak resident growth while stepping the candidate through
//    both bursts fitted and at 100 %, and while opening surveys, against the
//    window at rest before each.
//
// Goals: both compare medians <= 16 ms; the survey's median <= 0.6 x the
// nine decodes' median; memory within what the single view keeps (150 MB,
// see bench_actualpixels) plus one picture per pane (its file's data and
// its decoded pixels at the pane's size).

#include "app/BurstTracker.h"
#include "app/CommandGuard.h"
#include "app/ComparisonPane.h"
#include "app/ComparisonView.h"
#include "app/JobOrdering.h"
#include "app/PictureArea.h"
#include "app/ShootingInfoCache.h"
#include "core/JobModel.h"
#include "core/StatusSink.h"
#include "support/BenchStepping.h"
#include "support/ExifFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>

#include <cstdio>

using namespace velkar;
using namespace velkar::bench;

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr int BurstFrames = 9;
const QSize ViewSize(1600, 900);
constexpr double SingleViewMb = 150;

QStringList makeBursts(const QTemporaryDir& dir) {
    QStringList files;
    for (int burst = 0; burst < 2; ++burst) {
        for (int frame = 0; frame < BurstFrames; ++frame) {
            const int k = burst * BurstFrames + frame;
            const QString path =
                dir.filePath(QStringLiteral("IMG_%1.JPG").arg(k, 4, 10, QLatin1Char('0')));
            // A third of a second apart; the second burst ten minutes on.
            const int tenths = frame * 3;
            const QByteArray time = QStringLiteral("2024:05:03 10:%1:%2")
                                        .arg(burst * 10, 2, 10, QLatin1Char('0'))
                                        .arg(tenths / 10, 2, 10, QLatin1Char('0'))
                                        .toLatin1();
            test::ExifBuilder exif;
            exif.camera("Velkar", "Bench").taken(time, QByteArray::number(tenths % 10));
            const QByteArray jpeg = test::encodeJpeg(Width, Height, 90 + k % 3, false,
                                                     test::JpegKind::Colour, shiftedPhoto(k));
            if (!test::writeFile(path, test::jpegWithExif(jpeg, exif.tiff())))
                std::abort();
            files << path;
        }
    }
    return files;
}

bool panesBusy(const ComparisonView& view) {
    for (ComparisonPane* pane : view.panes()) {
        if (pane->area()->isDecoding() || pane->area()->isFetchingRegion())
            return true;
    }
    return false;
}

void paintPanes(const ComparisonView& view) {
    for (ComparisonPane* pane : view.panes()) {
        if (pane->area()->picture().image().isNull())
            std::abort();
        pane->area()->pictureView()->repaint();
    }
}

void settle(const ComparisonView& view) {
    while (panesBusy(view))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    paintPanes(view);
}

void dropPaneCaches(const ComparisonView& view) {
    for (ComparisonPane* pane : view.panes())
        pane->area()->dropCache();
}

// Page Down steps times, KeyIntervalMs apart; each timed to the paint of
// both panes.
Times stepCandidate(ComparisonView& view, int steps) {
    Times times;
    for (int i = 0; i < steps; ++i) {
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &press);
        settle(view);
        times.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        waitMs(int(KeyIntervalMs - timer.elapsed()));
    }
    return times;
}

// The candidate through the job and back to its start: compare anew on the
// first frame.
void restartCompare(ComparisonView& view, int reference) {
    view.leave();
    if (!view.compare(reference))
        std::abort();
    settle(view);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const QStringList files = makeBursts(dir);
    std::printf("%lld files of %d x %d made, in two bursts of %d\n",
                static_cast<long long>(files.size()), Width, Height, BurstFrames);

    JobModel job;
    job.setFiles(files, QStringList(files.size(), QString()), 0);
    ShootingInfoCache infos;
    CommandGuard guard;
    MemoryStatusSink status;
    JobOrdering ordering(job, infos, guard, status, [] {});
    BurstTracker bursts(job, infos, ordering);
    bursts.readJob();
    waitUntil([&] {
        return bursts.placeOf(0).size == BurstFrames &&
               bursts.placeOf(BurstFrames).size == BurstFrames;
    });
    ComparisonView view(job, bursts, infos, status, [] { return true; });
    view.resize(ViewSize);
    view.show();
    QCoreApplication::processEvents();

    // Warm-up: every file read once, for the page cache.
    restartCompare(view, 0);
    stepCandidate(view, int(files.size()) - 2);

    // Compare, fitted.
    restartCompare(view, 0);
    const int steps = int(files.size()) - 2;
    const long restFitKb = residentKb("VmRSS:");
    resetPeak();
    const Times fit = stepCandidate(view, steps);
    const double fitMb = double(residentKb("VmHWM:") - restFitKb) / 1024.0;
    const QSize paneArea = view.panes().at(1)->area()->viewport()->size();

    // Compare at 100 %, both panes together.
    restartCompare(view, 0);
    view.toggleActualPixels();
    settle(view);
    if (view.panes().at(0)->area()->zoom() != 100 || view.panes().at(1)->area()->zoom() != 100)
        std::abort();
    const long restActualKb = residentKb("VmRSS:");
    resetPeak();
    const Times actual = stepCandidate(view, steps);
    const double actualMb = double(residentKb("VmHWM:") - restActualKb) / 1024.0;
    view.toggleActualPixels();
    settle(view);

    // The survey of a burst, nothing of it decoded; beside it, nine reduced
    // decodes one after the other.
    Times survey;
    Times nine;
    QSize surveyPane;
    const long restSurveyKb = residentKb("VmRSS:");
    resetPeak();
    for (int round = 0; round < 6; ++round) {
        const int first = (round % 2) * BurstFrames;
        view.leave();
        waitMs(KeyIntervalMs);
        QElapsedTimer timer;
        timer.start();
        if (!view.survey(first) || view.panes().size() != BurstFrames)
            std::abort();
        settle(view);
        survey.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        surveyPane = view.panes().at(0)->area()->viewport()->size();
        dropPaneCaches(view);
        waitMs(KeyIntervalMs);
        timer.restart();
        for (int i = 0; i < BurstFrames; ++i) {
            if (plainDecode(files.at(first + i), 1).isNull())
                std::abort();
        }
        nine.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double surveyMb = double(residentKb("VmHWM:") - restSurveyKb) / 1024.0;

    // One picture per pane: its file's data and its pixels at the pane's size.
    const double fileMb = double(QFileInfo(files.first()).size()) / (1 << 20);
    const auto perPaneMb = [&](QSize pane) {
        return fileMb + double(pane.width()) * pane.height() * 4 / (1 << 20);
    };
    const double compareGoal = SingleViewMb + 2 * perPaneMb(paneArea);
    const double surveyGoal = SingleViewMb + BurstFrames * perPaneMb(surveyPane);

    std::printf("\nview %dx%d: compare panes %dx%d, survey panes %dx%d; a key every %d ms\n",
                ViewSize.width(), ViewSize.height(), paneArea.width(), paneArea.height(),
                surveyPane.width(), surveyPane.height(), KeyIntervalMs);
    std::printf("%-44s %10s %10s\n", "", "median ms", "p90 ms");
    std::printf("%-44s %10.1f %10.1f\n", "candidate key to both panes, fitted", fit.median(),
                fit.p90());
    std::printf("%-44s %10.1f %10.1f\n", "candidate key to both panes, 100 % synced",
                actual.median(), actual.p90());
    std::printf("%-44s %10.1f %10.1f\n", "survey of 9 opened and painted", survey.median(),
                survey.p90());
    std::printf("%-44s %10.1f %10.1f\n", "nine reduced decodes, one core", nine.median(),
                nine.p90());
    const double surveyRatio = survey.median() / nine.median();
    std::printf("\n%-52s %7s %7s\n", "measure", "value", "goal");
    std::printf("%-52s %7.1f %7s %s\n", "compare fitted, median ms", fit.median(), "16",
                fit.median() <= 16 ? "met" : "MISSED");
    std::printf("%-52s %7.1f %7s %s\n", "compare 100 % synced, median ms", actual.median(), "16",
                actual.median() <= 16 ? "met" : "MISSED");
    std::printf("%-52s %7.2f %7s %s\n", "survey / nine reduced decodes, median", surveyRatio, "0.6",
                surveyRatio <= 0.6 ? "met" : "MISSED");
    std::printf("%-52s %7.1f %7.1f %s\n", "peak resident growth, compare fitted, MB", fitMb,
                compareGoal, fitMb <= compareGoal ? "met" : "MISSED");
    std::printf("%-52s %7.1f %7.1f %s\n", "peak resident growth, compare 100 %, MB", actualMb,
                compareGoal, actualMb <= compareGoal ? "met" : "MISSED");
    std::printf("%-52s %7.1f %7.1f %s\n", "peak resident growth, surveys, MB", surveyMb, surveyGoal,
                surveyMb <= surveyGoal ? "met" : "MISSED");
    return 0;
}
