#pragma once

// The picture-stepping loop the benchmarks of the picture area share: a
// set of camera-sized photos, the window's Page Down in small, the timing of
// each key to the end of the paint it brings, and the plain libjpeg decode
// they are measured against.

#include "app/PictureArea.h"
#include "core/StatusSink.h"
#include "support/BenchMeasures.h"
#include "support/JpegFixtures.h"
#include "support/PictureAreaStatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>

namespace velkar::bench {

inline constexpr int KeyIntervalMs = 300;

// The same scene, shifted for every file, so that no two files are alike.
inline test::JpegSample shiftedPhoto(int k) {
    return [k](int x, int y, int c) { return test::photoSample(x + 97 * k, y + 61 * k, c); };
}

inline QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

// What a program that only wants the pixels would do: read the file, decode
// it with libjpeg at eighths/8 into one buffer.
inline QImage plainDecode(const QString& path, int eighths) {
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

// The window's sorting loop in small: a Page Down in the destination box
// loads the next picture and asks for the two after it.
class Stepper : public QObject {
public:
    Stepper(PictureArea& area, const QStringList& files, const PictureSettings& settings)
        : m_area(area), m_files(files), m_settings(settings) {}
    // Another set of files, stepped from its first.
    void setFiles(const QStringList& files) {
        m_files = files;
        index = -1;
    }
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

// Shows area with a viewport of exactly size, as the window's would be.
inline void showArea(PictureArea& area, QSize size) {
    area.resize(size);
    area.show();
    QCoreApplication::processEvents();
    area.resize(size + (area.size() - area.viewport()->size()));
    QCoreApplication::processEvents();
}

struct Times {
    std::vector<double> ms;
    double median() const { return percentile(ms, 0.5); }
    double p90() const { return percentile(ms, 0.9); }
};

// Presses Page Down steps times, KeyIntervalMs apart, and times each press
// to the end of the paint of the picture it brings (for a zoomed picture,
// of the part the area shows). between runs in the pause after each paint,
// given the index of the picture shown.
inline Times step(PictureArea& area, QWidget& keys, const Stepper& stepper, int steps,
                  const std::function<void(int)>& between = {}) {
    Times times;
    for (int i = 0; i < steps; ++i) {
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(&keys, &press);
        while (area.isDecoding() || area.isFetchingRegion())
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

// Twenty baseline photos of width x height (quality 90 to 92) and five
// progressive ones, each of the scene shifted, in dir; empty on failure.
inline QStringList makePhotos(const QTemporaryDir& dir, int width, int height) {
    QStringList files;
    for (int k = 0; k < 25; ++k) {
        const bool progressive = k >= 20;
        const QString path =
            dir.filePath(QStringLiteral("IMG_%1.JPG").arg(k, 4, 10, QLatin1Char('0')));
        const QByteArray jpeg = test::encodeJpeg(width, height, 90 + k % 3, progressive,
                                                 test::JpegKind::Colour, shiftedPhoto(k));
        if (!test::writeFile(path, jpeg))
            return {};
        files << path;
    }
    return files;
}

// What the stepping benchmarks set up: the photos, a picture area whose
// viewport is areaSize, fitting them, and Page Down in keys stepping
// through them.
struct SteppingBench {
    SteppingBench(int width, int height, QSize areaSize)
        : files(madePhotos(dir, width, height)), settings(fitSettings()),
          stepper(area, files, settings) {
        test::sendStatusTo(area, status);
        std::printf("%lld files of %d x %d made\n", static_cast<long long>(files.size()), width,
                    height);
        showArea(area, areaSize);
        keys.installEventFilter(&stepper);
    }

    QTemporaryDir dir;
    QStringList files;
    MemoryStatusSink status;
    PictureArea area;
    PictureSettings settings;
    QWidget keys;
    Stepper stepper;

private:
    static QStringList madePhotos(const QTemporaryDir& dir, int width, int height) {
        const QStringList files = dir.isValid() ? makePhotos(dir, width, height) : QStringList();
        if (files.isEmpty())
            std::abort();
        return files;
    }
    static PictureSettings fitSettings() {
        PictureSettings settings;
        settings.scale = FitToWindowScale;
        return settings;
    }
};

} // namespace velkar::bench
