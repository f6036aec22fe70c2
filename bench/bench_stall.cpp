// The window thread on a slow disk: stepping through twenty camera RAW files
// and twenty JPEG photos, one key every 300 ms, in fit mode in a 1280 x 800
// picture area, with every picture file read through a reader slowed to
// 20 MB/s for all files together (a slow share or card reader). A timer on
// the window thread ticks every 5 ms; the longest gap between two ticks is
// the longest the window stopped taking events and repainting. Also the key
// to painted picture time, for context: on such a disk it is the read.
//
// The RAW files hold a 3000 x 2000 JPEG preview, the way cameras store
// their full-size rendering, and 8 MB of raw data that showing the preview
// never reads; the JPEG photos are 3000 x 2000 (quality 90 to 92).
//
// Goal: the longest stall <= 20 ms.

#include "app/PictureArea.h"
#include "core/StatusSink.h"
#include "support/BenchMeasures.h"
#include "support/BenchStepping.h"
#include "support/JpegFixtures.h"
#include "support/PictureAreaStatus.h"
#include "support/PictureFixtures.h"
#include "support/SlowPictureReader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>

using namespace velkar;
using namespace velkar::bench;

namespace {

constexpr int Width = 3000;
constexpr int Height = 2000;
constexpr int PerKind = 20;
constexpr qint64 DiskBytesPerSecond = 20 * 1000 * 1000;
constexpr qint64 RawDataBytes = qint64(8) << 20;
constexpr int TickMs = 5;
const QSize AreaSize(1280, 800);

// A JPEG photo and a RAW file, alternately, each of the scene shifted.
QStringList makeFiles(const QTemporaryDir& dir) {
    QStringList files;
    for (int k = 0; k < PerKind; ++k) {
        const QByteArray photo = test::encodeJpeg(Width, Height, 90 + k % 3, false,
                                                  test::JpegKind::Colour, shiftedPhoto(k));
        const QByteArray preview = test::encodeJpeg(Width, Height, 92, false,
                                                    test::JpegKind::Colour, shiftedPhoto(k + 50));
        QByteArray raw = test::minimalDng(preview, QSize(Width, Height));
        raw.append(QByteArray(RawDataBytes, '\x10'));
        const QString jpegPath =
            dir.filePath(QStringLiteral("IMG_%1.JPG").arg(2 * k, 4, 10, QLatin1Char('0')));
        const QString rawPath =
            dir.filePath(QStringLiteral("IMG_%1.DNG").arg(2 * k + 1, 4, 10, QLatin1Char('0')));
        if (!test::writeFile(jpegPath, photo) || !test::writeFile(rawPath, raw))
            return {};
        files << jpegPath << rawPath;
    }
    return files;
}

// The longest time the window thread went without running a timer of
// TickMs.
class StallMeter : public QObject {
public:
    StallMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(TickMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const double gap = double(m_since.nsecsElapsed()) / 1e6;
            m_since.restart();
            const double cpu = threadCpuMs();
            const double busy = cpu - m_cpuAtTick;
            m_cpuAtTick = cpu;
            const double waited = runQueueWaitMs();
            const double waitedForCore = waited - m_waitAtTick;
            m_waitAtTick = waited;
            if (gap > m_longest) {
                m_longest = gap;
                m_busyInLongest = busy;
                m_waitInLongest = waitedForCore;
            }
            m_longestBusy = std::max(m_longestBusy, busy);
            m_gaps.push_back(gap);
        });
    }
    void start() {
        m_longest = m_longestBusy = m_busyInLongest = 0;
        m_cpuAtTick = threadCpuMs();
        m_waitAtTick = runQueueWaitMs();
        m_waitInLongest = 0;
        m_gaps.clear();
        m_since.start();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double longestMs() const { return m_longest; }
    double p99Ms() const { return m_gaps.empty() ? 0 : percentile(m_gaps, 0.99); }
    // The processor time the window thread itself spent in the longest gap,
    // and the most it spent between any two ticks: on a loaded machine a
    // gap can be long while the thread waited for a core, not for its work.
    double busyInLongestMs() const { return m_busyInLongest; }
    double longestBusyMs() const { return m_longestBusy; }
    // How long in the longest gap the window thread was ready to run but
    // waited for a core (the scheduler's run queue): the machine's load,
    // not the program's work. Negative when the kernel does not tell.
    double waitForCoreInLongestMs() const { return m_waitInLongest; }

private:
    static double threadCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }

    // The second field of the thread's schedstat: nanoseconds spent waiting
    // on a run queue.
    static double runQueueWaitMs() {
        QFile file(QStringLiteral("/proc/thread-self/schedstat"));
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QList<QByteArray> fields = file.readAll().simplified().split(' ');
        return fields.size() >= 2 ? double(fields[1].toLongLong()) / 1e6 : -1;
    }

    QTimer m_timer;
    QElapsedTimer m_since;
    double m_waitAtTick = 0;
    double m_waitInLongest = 0;
    double m_longest = 0;
    double m_cpuAtTick = 0;
    double m_busyInLongest = 0;
    double m_longestBusy = 0;
    std::vector<double> m_gaps;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const QStringList files = dir.isValid() ? makeFiles(dir) : QStringList();
    if (files.isEmpty())
        std::abort();
    std::printf("%d RAW files and %d JPEG photos of %d x %d made\n", PerKind, PerKind, Width,
                Height);

    test::SlowPictureReader reader;
    reader.setThrottle(DiskBytesPerSecond);
    {
        MemoryStatusSink status;
        PictureArea area;
        test::sendStatusTo(area, status);
        PictureSettings settings;
        settings.scale = FitToWindowScale;
        Stepper stepper(area, files, settings);
        QWidget keys;
        keys.installEventFilter(&stepper);
        showArea(area, AreaSize);

        // The window thread's own work, timed apart: the key (the request and
        // the prefetch), and the paint of the picture once it is there.
        StallMeter meter;
        meter.start();
        Times times, keyWork, paintWork;
        for (int i = 0; i < int(files.size()); ++i) {
            QElapsedTimer timer;
            timer.start();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QCoreApplication::sendEvent(&keys, &press);
            keyWork.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
            while (area.isDecoding())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QElapsedTimer painting;
            painting.start();
            area.pictureView()->repaint();
            paintWork.ms.push_back(double(painting.nsecsElapsed()) / 1e6);
            times.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (area.picture().image().isNull())
                std::abort();
            waitMs(int(KeyIntervalMs - timer.elapsed()));
        }
        meter.stop();

        std::printf("\npicture area %dx%d, fit mode, reads at %lld MB/s, a key every %d ms\n",
                    area.viewport()->width(), area.viewport()->height(),
                    DiskBytesPerSecond / 1000000, KeyIntervalMs);
        std::printf("%-44s %10.1f\n", "key to painted picture, median ms", times.median());
        std::printf("%-44s %10.1f\n", "key to painted picture, p90 ms", times.p90());
        std::printf("%-44s %10.1f\n", "key handling on the window thread, max ms",
                    percentile(keyWork.ms, 1.0));
        std::printf("%-44s %10.1f\n", "paint of the picture, max ms",
                    percentile(paintWork.ms, 1.0));
        std::printf("%-44s %10.1f\n", "window thread gap between 5 ms ticks, p99 ms",
                    meter.p99Ms());
        std::printf("%-44s %10.1f\n", "window thread's own time in that stall, ms",
                    meter.busyInLongestMs());
        std::printf("%-44s %10.1f\n", "window thread's wait for a core in that stall, ms",
                    meter.waitForCoreInLongestMs());
        std::printf("%-44s %10.1f\n", "window thread's longest own time between ticks, ms",
                    meter.longestBusyMs());
        std::printf("%-44s %10.1f %7s %s\n", "longest window thread stall, ms", meter.longestMs(),
                    "20", meter.longestMs() <= 20 ? "met" : "MISSED");
    }
    return 0;
}
