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
#include "support/BenchMeasures.h"
#include "support/JpegFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <jpeglib.h>

using namespace velkar;

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;
const QSize AreaSize(1280, 800);
constexpr int KeyIntervalMs = 300;
constexpr int MemorySteps = 200;

// The same scene, shifted for every file, so that no two files are alike.
test::JpegSample shiftedPhoto(int k) {
    return [k](int x, int y, int c) { return test::photoSample(x + 97 * k, y + 61 * k, c); };
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

// What a program that only wants the pixels would do: read the file, decode
// it with libjpeg at eighths/8 into one buffer.
QImage plainDecode(const QString& path, int eighths) {
    const QByteArray data = readAll(path);
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = unsigned(eighths);
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    QImage image(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB888);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[16];
        const unsigned first = cinfo.output_scanline;
        const unsigned count = std::min(16u, cinfo.output_height - first);
        for (unsigned i = 0; i < count; ++i)
            rows[i] = image.scanLine(int(first + i));
        jpeg_read_scanlines(&cinfo, rows, count);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return image;
}

using velkar::bench::percentile;
using velkar::bench::resetPeak;
using velkar::bench::residentKb;
using velkar::bench::waitMs;

// The window's sorting loop in small: a Page Down in the destination box
// loads the next picture and asks for the two after it.
class Stepper : public QObject {
public:
    Stepper(PictureArea& area, const QStringList& files, const PictureSettings& settings)
        : m_area(area), m_files(files), m_settings(settings) {}
    int index = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        index = (index + 1) % int(m_files.size());
        m_area.loadPicture(m_files.at(index), m_settings);
        m_area.prefetch(
            {m_files.at((index + 1) % m_files.size()), m_files.at((index + 2) % m_files.size())},
            m_settings);
        return true;
    }

private:
    PictureArea& m_area;
    QStringList m_files;
    PictureSettings m_settings;
};

struct Times {
    std::vector<double> ms;
    double median() const { return percentile(ms, 0.5); }
    double p90() const { return percentile(ms, 0.9); }
};

// Presses Page Down steps times, KeyIntervalMs apart, and times each press
// to the end of the paint of the picture it brings. between runs in the
// pause after each paint, given the index of the picture shown.
Times step(PictureArea& area, QWidget& keys, const Stepper& stepper, int steps,
           const std::function<void(int)>& between = {}) {
    Times times;
    for (int i = 0; i < steps; ++i) {
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(&keys, &press);
        while (area.isDecoding())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        area.pictureView()->repaint();
        times.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (area.picture().image().isNull())
            std::abort();
        if (between)
            between(stepper.index);
        waitMs(int(KeyIntervalMs - timer.elapsed()));
    }
    return times;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QStringList files;
    for (int k = 0; k < 25; ++k) {
        const bool progressive = k >= 20;
        const QString path =
            dir.filePath(QStringLiteral("IMG_%1.JPG").arg(k, 4, 10, QLatin1Char('0')));
        const QByteArray jpeg = test::encodeJpeg(Width, Height, 90 + k % 3, progressive,
                                                 test::JpegKind::Colour, shiftedPhoto(k));
        if (!test::writeFile(path, jpeg))
            return 1;
        files << path;
    }
    std::printf("%lld files of %d x %d made\n", static_cast<long long>(files.size()), Width,
                Height);

    MemoryStatusSink status;
    PictureArea area(&status);
    area.resize(AreaSize);
    area.show();
    QCoreApplication::processEvents();
    area.resize(AreaSize + (area.size() - area.viewport()->size()));
    QCoreApplication::processEvents();
    PictureSettings settings;
    settings.scale = FitToWindowScale;
    QWidget keys;
    Stepper stepper(area, files, settings);
    keys.installEventFilter(&stepper);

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
