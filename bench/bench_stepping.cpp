// Stepping through camera photos in fit mode, as a user sorting them does:
// twenty 24-megapixel baseline JPEGs (6000 x 4000, quality 90 to 92) and
// five progressive ones, shown fitted in a 1280 x 800 picture area on the
// offscreen platform, one key press every 300 ms. For every press it
// measures the wall time from the key to the end of the paint of the new
// picture, with prefetch on and with prefetch off, and beside it, in the
// same run, a plain libjpeg decode of the same file at the same M/8 scale
// (and that decode plus the smooth reduction to the fitted size). Then the
// peak resident size while stepping through 200 pictures, against the
// window at rest.
//
// Goals: prefetch on, median <= 0.2 x and 90th percentile <= 0.5 x the
// plain decode's median; prefetch off, median <= 1.15 x the plain decode
// plus the reduction; memory growth <= 150 MB.

#include "app/PictureArea.h"
#include "core/StatusSink.h"
#include "images/PictureFit.h"
#include "support/BenchStepping.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <jpeglib.h>

using namespace velkar;
using namespace velkar::bench;

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;
const QSize AreaSize(1280, 800);
constexpr int MemorySteps = 200;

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

    // The plain decode of each file at the scale fit mode picks for it,
    // made in the pauses of the run with prefetch off, when nothing else
    // decodes.
    const QSize fitted = fittedSize(QSize(Width, Height), area.viewport()->size());
    const int eighths = fitScaleEighths(QSize(Width, Height), fitted);
    Times plain, plainReduced;
    const auto plainSide = [&](int index) {
        QElapsedTimer timer;
        timer.start();
        const QImage decoded = plainDecode(files.at(index), eighths);
        plain.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        const QImage reduced =
            decoded.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        plainReduced.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (reduced.isNull())
            std::abort();
    };

    // One warm-up round, so that every file is in the page cache for both
    // sides alike.
    area.setPrefetchEnabled(false);
    step(area, keys, stepper, int(files.size()));

    area.dropCache();
    const Times off = step(area, keys, stepper, int(files.size()), plainSide);
    area.setPrefetchEnabled(true);
    area.dropCache();
    const Times on = step(area, keys, stepper, int(files.size()));

    std::printf("\npicture area %dx%d, fit mode, scale %d/8, %lld pictures, a key every %d ms\n",
                area.viewport()->width(), area.viewport()->height(), eighths,
                static_cast<long long>(files.size()), KeyIntervalMs);
    std::printf("%-34s %10s %10s\n", "key to painted picture", "median ms", "p90 ms");
    std::printf("%-34s %10.1f %10.1f\n", "prefetch on", on.median(), on.p90());
    std::printf("%-34s %10.1f %10.1f\n", "prefetch off", off.median(), off.p90());
    std::printf("%-34s %10.1f %10.1f\n", "plain libjpeg decode", plain.median(), plain.p90());
    std::printf("%-34s %10.1f %10.1f\n", "plain decode + smooth reduction", plainReduced.median(),
                plainReduced.p90());
    const double onMedian = on.median() / plain.median();
    const double onP90 = on.p90() / plain.p90();
    const double onP90OfMedian = on.p90() / plain.median();
    const double offMedian = off.median() / plainReduced.median();
    std::printf("\n%-52s %7s %7s\n", "ratio", "value", "goal");
    std::printf("%-52s %7.3f %7s %s\n", "prefetch on, median / plain decode", onMedian, "0.2",
                onMedian <= 0.2 ? "met" : "MISSED");
    std::printf("%-52s %7.3f %7s %s\n", "prefetch on, p90 / plain decode p90", onP90, "0.5",
                onP90 <= 0.5 ? "met" : "MISSED");
    std::printf("%-52s %7.3f %7s %s\n", "prefetch on, p90 / plain decode median", onP90OfMedian,
                "0.5", onP90OfMedian <= 0.5 ? "met" : "MISSED");
    std::printf("%-52s %7.3f %7s %s\n", "prefetch off, median / (decode + reduction)", offMedian,
                "1.15", offMedian <= 1.15 ? "met" : "MISSED");

    // Memory: the window at rest with a picture shown, then 200 steps.
    area.dropCache();
    QCoreApplication::processEvents();
    const long restKb = residentKb("VmRSS:");
    resetPeak();
    for (int i = 0; i < MemorySteps; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(&keys, &press);
        while (area.isDecoding())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        area.pictureView()->repaint();
        // Let the prefetch run as it would between two presses.
        while (area.isPrefetching())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const long peakKb = residentKb("VmHWM:");
    const double growthMb = double(peakKb - restKb) / 1024.0;
    std::printf("%-52s %7.1f %7s %s\n", "peak resident growth over 200 steps, MB", growthMb, "150",
                growthMb <= 150 ? "met" : "MISSED");
    return 0;
}
