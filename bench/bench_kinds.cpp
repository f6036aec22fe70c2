// The picture kinds beside JPEG, side by side in one run, as a user sorting
// a phone's and a camera's pictures steps through them: twenty 12-megapixel
// HEIC photos (4032 x 3024 as a phone stores them: a grid of 512 x 512 HEVC
// tiles with a thumbnail beside it, 2.8 MB), twenty 24-megapixel RAW files
// (DNGs holding a full-size 6000 x 4000 JPEG preview) and twenty 4K PNG
// screenshots (3840 x 2160), shown fitted in a 1280 x 800 picture area on
// the offscreen platform, one key press every 300 ms, prefetch on. For
// every press it measures the wall time from the key to the end of the
// paint of the new picture. Beside it, prefetch off, the RAW files against
// their previews stored as plain JPEG files, and the HEIC photos, for the
// time of one decode. First of all, in a process that holds nothing else
// yet, the peak resident size while a forged file of about a kilobyte of
// each kind is loaded and decoded.
//
// Goals: median key to painted <= 16 ms for each kind; RAW without prefetch
// <= 1.2 x the same preview as a JPEG file; peak resident size < 300 MB for
// each forged file.

#include "app/PictureArea.h"
#include "core/StatusSink.h"
#include "images/JpegProgress.h"
#include "images/PictureLoader.h"
#include "support/BenchMeasures.h"
#include "support/BenchStepping.h"
#include "support/HeifGridFixtures.h"
#include "support/JpegFixtures.h"
#include "support/PictureAreaStatus.h"
#include "support/PictureFixtures.h"
#include "util/Clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

using namespace velkar;
using namespace velkar::bench;

namespace {

const QSize AreaSize(1280, 800);
constexpr int Count = 20;

// A photograph-like picture, shifted for every k so that no two are alike.
QImage photo(int width, int height, int k) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = test::photoSample(x + 97 * k, y + 61 * k, c);
    }
    return image;
}

// A screenshot: flat panels, lines of "text", a photo in a window.
QImage screenshot(int k) {
    QImage image(3840, 2160, QImage::Format_RGB32);
    image.fill(QColor(236, 236, 240));
    QPainter p(&image);
    p.fillRect(0, 0, 3840, 64, QColor(40, 44, 52));
    p.fillRect(0, 64, 560, 2096, QColor(250, 250, 250));
    for (int line = 0; line < 60; ++line)
        for (int word = 0; word < 12; ++word)
            p.fillRect(640 + word * 160 + (line * 37 + k * 13) % 40, 140 + line * 32,
                       60 + (word * 53 + line * 29 + k) % 80, 14, QColor(30, 30, 30));
    p.drawImage(2700, 300, photo(1000, 700, k));
    return image;
}

// Presses Page Down once per file, KeyIntervalMs apart; the median time of
// a press to the end of the paint of the picture it brings.
double stepMedian(PictureArea& area, QWidget& keys, Stepper& stepper, const QStringList& files) {
    stepper.setFiles(files);
    area.dropCache();
    std::vector<double> ms;
    for (int i = 0; i < int(files.size()); ++i) {
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(&keys, &press);
        while (area.isDecoding())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        area.pictureView()->repaint();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (area.picture().image().isNull())
            std::abort();
        waitMs(int(KeyIntervalMs - timer.elapsed()));
    }
    // Nothing of this kind left running into the next.
    while (area.isPrefetching())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return percentile(ms, 0.5);
}

// Loads and decodes the file at path as the window does in fit mode; the
// peak resident size meanwhile, in MB.
double peakMbLoading(const QString& path) {
    resetPeak();
    PictureLoader loader;
    PictureSettings settings;
    settings.scale = FitToWindowScale;
    if (loader.loadPicture(path, settings, AreaSize)) {
        SteadyClock clock;
        JpegProgress progress(clock, {});
        loader.picture().decode(progress);
    }
    return double(residentKb("VmHWM:")) / 1024.0;
}

// The processor time, of every thread, of loading and decoding the file at
// path as the window does in fit mode, in ms. Unlike the wall time it
// hardly depends on what else the machine runs: a key every 300 ms, with
// two pictures decoding side by side on two cores, leaves each picture
// about 600 ms of one core.
double cpuMsDecoding(const QString& path) {
    timespec start{}, end{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
    PictureLoader loader;
    PictureSettings settings;
    settings.scale = FitToWindowScale;
    if (!loader.loadPicture(path, settings, AreaSize))
        std::abort();
    SteadyClock clock;
    JpegProgress progress(clock, {});
    if (!loader.picture().decode(progress).ok)
        std::abort();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
    return double(end.tv_sec - start.tv_sec) * 1e3 + double(end.tv_nsec - start.tv_nsec) / 1e6;
}

double medianCpuMs(const QStringList& files) {
    std::vector<double> ms;
    for (int i = 0; i < 4; ++i)
        ms.push_back(cpuMsDecoding(files.at(i)));
    return percentile(ms, 0.5);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    auto write = [&](const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        if (bytes.isEmpty() || !test::writeFile(path, bytes))
            std::abort();
        return path;
    };

    // Forged files first, while the process holds nothing else.
    const QImage small = test::quadrants(64, 48);
    const QByteArray smallJpeg = test::qtEncoded(small, "jpeg");
    const QList<std::pair<const char*, QString>> forged{
        {"PNG announcing 60000 x 60000",
         write("f.png", test::pngAnnouncing(test::qtEncoded(small, "png"), 60000, 60000))},
        {"GIF announcing 60000 x 60000",
         write("f.gif", test::gifAnnouncing(test::gifOf({small}), 60000, 60000))},
        {"WebP announcing 16383 x 16383",
         write("f.webp", test::webpAnnouncing(test::qtEncoded(small, "webp"), 16383, 16383))},
        {"TIFF announcing 60000 x 60000", write("f.tif", test::tiffAnnouncing(60000, 60000))},
        {"HEIC announcing 60000 x 60000",
         write("f.heic", test::heifAnnouncing(test::heifEncoded({small}, heif_compression_HEVC),
                                              60000, 60000))},
        {"HEIC grid announcing 60000 x 60000",
         write("g.heic", test::heifGridAnnouncing(
                             test::heifEncoded({test::quadrants(63, 47)}, heif_compression_HEVC),
                             60000, 60000))},
        // Within libheif's own limit of a side: only the program's check
        // of the grid against the decode limits refuses it.
        {"HEIC grid announcing 20000 x 20000",
         write("h.heic", test::heifGridAnnouncing(test::heifGrid(small, 64, 80, 0), 20000, 20000))},
        {"AVIF announcing 60000 x 60000",
         write("f.avif", test::heifAnnouncing(test::heifEncoded({small}, heif_compression_AV1),
                                              60000, 60000))},
        {"RAW preview past the end",
         write("f.dng", test::minimalDng(smallJpeg, {64, 48}, {.previewOffsetShift = 1 << 20}))},
        {"RAW preview announcing 60000 x 60000",
         write("g.dng",
               test::minimalDng(test::withAnnouncedSize(smallJpeg, 60000, 60000), {64, 48}))},
    };
    std::printf("%-40s %9s %9s %7s\n", "forged file", "bytes", "peak MB", "goal");
    for (const auto& [what, path] : forged) {
        const double peak = peakMbLoading(path);
        std::printf("%-40s %9lld %9.1f %7s %s\n", what, QFile(path).size(), peak, "< 300",
                    peak < 300 ? "met" : "MISSED");
    }

    // Twenty of each kind. Encoding is slow (the 48 tiles of a HEIC photo
    // take a minute), so the tiles of one photo are encoded once and laid
    // out in four orders, four different pictures of the same cost; the
    // other kinds are four pictures each. Each is stored five times under
    // its own name: every file is read and decoded on its own all the same.
    // The quality gives the HEIC photos the bytes a phone's have (1.5 to 3
    // MB for 12 megapixels); the time to decode HEVC grows with them.
    test::HeifGridParts heicParts = test::heifGridParts(photo(4032, 3024, 0), 512, 55);
    QStringList heics, raws, rawPreviews, pngs;
    for (int k = 0; k < 4; ++k) {
        std::rotate(heicParts.tiles.begin(), heicParts.tiles.begin() + 7, heicParts.tiles.end());
        const QByteArray heic = test::heifGridFile(heicParts);
        const QByteArray preview = test::encodeJpeg(
            6000, 4000, 92, false, test::JpegKind::Colour,
            [k](int x, int y, int c) { return test::photoSample(x + 97 * k, y + 61 * k, c); });
        const QByteArray dng = test::minimalDng(preview, {6000, 4000});
        const QByteArray png = test::qtEncoded(screenshot(k), "png");
        for (int copy = 0; copy < Count / 4; ++copy) {
            const int n = copy * 4 + k;
            heics << write(QStringLiteral("IMG_%1.HEIC").arg(n), heic);
            raws << write(QStringLiteral("DSC_%1.DNG").arg(n), dng);
            rawPreviews << write(QStringLiteral("DSC_%1.JPG").arg(n), preview);
            pngs << write(QStringLiteral("Screenshot_%1.png").arg(n), png);
        }
        std::printf("pictures %d of 4 made (HEIC %lld, DNG %lld, PNG %lld bytes)\n", k + 1,
                    static_cast<long long>(heic.size()), static_cast<long long>(dng.size()),
                    static_cast<long long>(png.size()));
    }

    MemoryStatusSink status;
    PictureArea area;
    test::sendStatusTo(area, status);
    showArea(area, AreaSize);
    PictureSettings settings;
    settings.scale = FitToWindowScale;
    QWidget keys;
    Stepper stepper(area, {}, settings);
    keys.installEventFilter(&stepper);

    // A warm-up round of every kind, so that every file is in the page
    // cache alike.
    area.setPrefetchEnabled(false);
    for (const QStringList* files : {&heics, &raws, &rawPreviews, &pngs})
        stepMedian(area, keys, stepper, *files);

    // Without prefetch each press waits for a whole decode: what prefetch
    // has to hide between two presses.
    const double heicOff = stepMedian(area, keys, stepper, heics);
    const double rawOff = stepMedian(area, keys, stepper, raws);
    const double previewOff = stepMedian(area, keys, stepper, rawPreviews);
    area.setPrefetchEnabled(true);
    const double heicOn = stepMedian(area, keys, stepper, heics);
    const double rawOn = stepMedian(area, keys, stepper, raws);
    const double pngOn = stepMedian(area, keys, stepper, pngs);

    std::printf("\npicture area %dx%d, fit mode, %d pictures of each kind, a key every %d ms\n",
                area.viewport()->width(), area.viewport()->height(), Count, KeyIntervalMs);
    std::printf("%-52s %9s %7s\n", "median key to painted picture", "ms", "goal");
    for (const auto& [what, ms] :
         {std::pair{"HEIC 12 MP, prefetch on", heicOn}, std::pair{"RAW 24 MP, prefetch on", rawOn},
          std::pair{"PNG 4K, prefetch on", pngOn}})
        std::printf("%-52s %9.1f %7s %s\n", what, ms, "16", ms <= 16 ? "met" : "MISSED");
    std::printf("%-52s %9.1f\n", "HEIC 12 MP, prefetch off", heicOff);
    std::printf("%-52s %9.1f\n", "RAW 24 MP, prefetch off", rawOff);
    std::printf("%-52s %9.1f\n", "its preview as a JPEG file, prefetch off", previewOff);
    std::printf("%-52s %9.1f\n", "HEIC 12 MP, processor time of one decode", medianCpuMs(heics));
    std::printf("%-52s %9.1f\n", "RAW 24 MP, processor time of one decode", medianCpuMs(raws));
    std::printf("%-52s %9.1f\n", "PNG 4K, processor time of one decode", medianCpuMs(pngs));
    const double ratio = rawOff / previewOff;
    std::printf("%-52s %9.3f %7s %s\n", "RAW / JPEG, prefetch off", ratio, "1.2",
                ratio <= 1.2 ? "met" : "MISSED");
    return 0;
}
