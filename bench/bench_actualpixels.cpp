// Stepping through camera photos at 100 %, as a user checking the focus of
// a burst does: the same twenty baseline and five progressive 24-megapixel
// JPEGs as the fit-mode stepping, in a 1280 x 800 picture area on the
// offscreen platform, actual pixels turned on with Ctrl+1's toggle, one key
// press every 300 ms. For every press it measures the wall time from the
// key to the end of the paint of the part of the new picture the area
// shows, with prefetch on and with prefetch off, and beside it, in the same
// run, a plain libjpeg decode of the whole file at full size. Then the peak
// resident size while stepping through 100 pictures in fit mode and 100 at
// 100 %, each against the window at rest before it.
//
// Goals: prefetch on, median <= 16 ms; prefetch off, median <= 0.6 x the
// plain full-size decode's median; memory growth at 100 % within the
// 150 MB fit mode keeps to (both are printed: a picture's compressed data
// and libjpeg's buffers for a progressive one dominate either).

#include "app/PictureArea.h"
#include "core/StatusSink.h"
#include "support/BenchStepping.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <cstdio>

using namespace velkar;
using namespace velkar::bench;

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;
const QSize AreaSize(1280, 800);
constexpr int MemorySteps = 100;
// The bound fit mode's stepping keeps to; the parts kept at 100 % must too.
constexpr double MemoryGoalMb = 150;

// Growth of the peak resident size over steps presses, prefetch running
// between them as it would, in MB.
double peakGrowthMb(PictureArea& area, QWidget& keys, int steps) {
    area.dropCache();
    QCoreApplication::processEvents();
    const long restKb = residentKb("VmRSS:");
    resetPeak();
    for (int i = 0; i < steps; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(&keys, &press);
        while (area.isDecoding() || area.isFetchingRegion())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        area.pictureView()->repaint();
        while (area.isPrefetching())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return double(residentKb("VmHWM:") - restKb) / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    SteppingBench bench(Width, Height, AreaSize);
    const QStringList& files = bench.files;
    PictureArea& area = bench.area;
    QWidget& keys = bench.keys;
    Stepper& stepper = bench.stepper;

    // The first picture fitted, then actual pixels at its centre, which
    // stay on from picture to picture.
    area.setPrefetchEnabled(false);
    step(area, keys, stepper, 1);
    area.toggleActualPixels();
    while (area.isDecoding() || area.isFetchingRegion())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (area.zoom() != 100)
        return 1;
    // The scroll bars have come: the area they leave is the 1280 x 800.
    area.resize(area.size() + (AreaSize - area.viewport()->size()));
    QCoreApplication::processEvents();
    while (area.isDecoding() || area.isFetchingRegion())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const QSize shown = area.shownRegion().size();

    // The plain full-size decode of each file, in the pauses of the run with
    // prefetch off, when nothing else decodes.
    Times plain;
    const auto plainSide = [&](int index) {
        QElapsedTimer timer;
        timer.start();
        const QImage decoded = plainDecode(files.at(index), 8);
        plain.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (decoded.isNull())
            std::abort();
    };

    // One warm-up round, so that every file is in the page cache for both
    // sides alike.
    step(area, keys, stepper, int(files.size()));
    area.dropCache();
    const Times off = step(area, keys, stepper, int(files.size()), plainSide);
    area.setPrefetchEnabled(true);
    area.dropCache();
    const Times on = step(area, keys, stepper, int(files.size()));
    if (area.zoom() != 100 || !area.picture().region().isValid())
        std::abort();

    std::printf("\npicture area %dx%d at 100 %%, %dx%d shown, %lld pictures, a key every %d ms\n",
                area.viewport()->width(), area.viewport()->height(), shown.width(), shown.height(),
                static_cast<long long>(files.size()), KeyIntervalMs);
    std::printf("%-40s %10s %10s\n", "key to painted 100 % part", "median ms", "p90 ms");
    std::printf("%-40s %10.1f %10.1f\n", "prefetch on", on.median(), on.p90());
    std::printf("%-40s %10.1f %10.1f\n", "prefetch off", off.median(), off.p90());
    std::printf("%-40s %10.1f %10.1f\n", "plain libjpeg decode, full size", plain.median(),
                plain.p90());
    const double offRatio = off.median() / plain.median();
    std::printf("\n%-52s %7s %7s\n", "measure", "value", "goal");
    std::printf("%-52s %7.1f %7s %s\n", "prefetch on, median ms", on.median(), "16",
                on.median() <= 16 ? "met" : "MISSED");
    std::printf("%-52s %7.3f %7s %s\n", "prefetch off, median / plain full decode", offRatio, "0.6",
                offRatio <= 0.6 ? "met" : "MISSED");

    // Memory: the same stepping at 100 % and, turned off, fitted.
    const double actualMb = peakGrowthMb(area, keys, MemorySteps);
    area.toggleActualPixels();
    const double fitMb = peakGrowthMb(area, keys, MemorySteps);
    std::printf("%-52s %7.1f %7s %s\n", "peak resident growth, fit mode, MB", fitMb, "150",
                fitMb <= MemoryGoalMb ? "met" : "MISSED");
    std::printf("%-52s %7.1f %7s %s\n", "peak resident growth, 100 %, MB", actualMb, "150",
                actualMb <= MemoryGoalMb ? "met" : "MISSED");
    return 0;
}
