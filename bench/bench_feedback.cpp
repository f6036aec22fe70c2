// What the picture area shows a user between two pictures, and what it
// costs.
//
// 1. Stepping through camera photos with prefetch, as bench_stepping does
//    (twenty-five 6000 x 4000 JPEGs, fitted in a 1280 x 800 area, a key
//    every 300 ms), once as before and once with the note that confirms
//    each key ("→ 花 (flowers)") shown over the picture: the time from the
//    key to the end of the paint of the whole visible area.
//    Goal: median <= 16 ms with the note. Then once more with the shooting
//    information panel on (the photos carry a camera's EXIF), filled for
//    each picture as the window fills it.
//    Goal: median <= 16 ms with the panel.
// 2. The wait for a picture whose full decode is not ready: with prefetch
//    off, the time from the key to the paint of the file's embedded
//    thumbnail, enlarged, in place of the picture. A 12-megapixel HEIC
//    photo (4032 x 3024, a grid of 512-pixel tiles and a 320-pixel
//    thumbnail item, as phones write it) and a 24-megapixel RAW file whose
//    6000 x 4000 JPEG preview carries an EXIF thumbnail of 160 x 120. A
//    key whose full picture came before its thumbnail counts as late, not
//    as a time.
//    Goal: median <= 30 ms for the HEIC and the RAW file.

#include "app/PictureArea.h"
#include "app/ShootingInfoCache.h"
#include "app/ShootingInfoPresenter.h"
#include "core/JobModel.h"
#include "support/BenchStepping.h"
#include "support/ExifFixtures.h"
#include "support/ExifThumbnailFixture.h"
#include "support/HeifGridFixtures.h"
#include "support/PictureFixtures.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>

#include <cstdio>
#include <cstdlib>

using namespace velkar;
using namespace velkar::bench;

namespace {

constexpr int Width = 6000;
constexpr int Height = 4000;
const QSize AreaSize(1280, 800);
constexpr int FilesPerKind = 4;
constexpr int Rounds = 3;

// Shows the confirmation of an assignment at every key, before the key
// steps to the next picture, as the sorting console does.
class Confirmer : public QObject {
public:
    explicit Confirmer(PictureArea& area) : m_area(area) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            m_area.showConfirmation(QStringLiteral("→ 花 (flowers)"));
        return QObject::eventFilter(watched, event);
    }

private:
    PictureArea& m_area;
};

// Follows each key with the job's current file and the shooting
// information of it, as the sorting console and the window do; installed
// after the stepper, it sees the key first.
class InfoFollower : public QObject {
public:
    InfoFollower(JobModel& job, ShootingInfoPresenter& presenter, Stepper& stepper)
        : m_job(job), m_presenter(presenter), m_stepper(stepper) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            m_job.setCurrentIndex((m_stepper.index + 1) % m_job.fileCount());
            m_presenter.refresh();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    JobModel& m_job;
    ShootingInfoPresenter& m_presenter;
    Stepper& m_stepper;
};

// A camera's EXIF in each photo: the panel shows every row a camera fills.
void addCameraExif(const QStringList& files) {
    using B = test::ExifBuilder;
    B b;
    b.camera("Canon", "Canon EOS R6").taken("2024:05:03 14:07:09", "25", "+09:00");
    b.rational(B::Exif, 0x829a, 1, 250).rational(B::Exif, 0x829d, 28, 10);
    b.shortValue(B::Exif, 0x8827, 400).rational(B::Exif, 0x920a, 50, 1);
    b.shortValue(B::Exif, 0xa405, 75).shortValue(B::Exif, 0x9209, 0x10);
    b.ascii(B::Exif, 0xa434, "RF50mm F1.8 STM");
    b.longValue(B::Exif, 0xa002, Width).longValue(B::Exif, 0xa003, Height);
    for (const QString& file : files) {
        if (!test::writeFile(file, test::jpegWithExif(readAll(file), b.tiff())))
            std::abort();
    }
}

// Key to the paint of the whole visible area, prefetch on; paints: the
// paint alone.
Times stepPainted(PictureArea& area, QWidget& keys, int steps, Times* paints) {
    Times times;
    for (int i = 0; i < steps; ++i) {
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(&keys, &press);
        while (area.isDecoding())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QElapsedTimer painting;
        painting.start();
        area.viewport()->repaint();
        paints->ms.push_back(double(painting.nsecsElapsed()) / 1e6);
        times.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (area.picture().image().isNull())
            std::abort();
        waitMs(int(KeyIntervalMs - timer.elapsed()));
    }
    return times;
}

QImage photo(int width, int height, int k) {
    QImage image(width, height, QImage::Format_RGB888);
    const test::JpegSample sample = shiftedPhoto(k);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = sample(x, y, c);
    }
    return image;
}

struct WaitFiles {
    QStringList heic, raw;
};

WaitFiles makeWaitFiles(const QTemporaryDir& dir) {
    WaitFiles files;
    for (int k = 0; k < FilesPerKind; ++k) {
        const QString stem = dir.filePath(QStringLiteral("W_%1").arg(k));
        const QByteArray heic = test::heifGrid(photo(4032, 3024, k + 30), 512, 80, 320);
        const QByteArray preview = test::encodeJpeg(Width, Height, 92, false,
                                                    test::JpegKind::Colour, shiftedPhoto(k + 60));
        const QByteArray thumbnail =
            test::encodeJpeg(160, 120, 90, false, test::JpegKind::Colour, shiftedPhoto(k + 60));
        const QByteArray raw =
            test::minimalDng(test::withExifThumbnail(preview, thumbnail), QSize(Width, Height));
        if (heic.isEmpty() || !test::writeFile(stem + QStringLiteral(".HEIC"), heic) ||
            !test::writeFile(stem + QStringLiteral(".DNG"), raw))
            std::abort();
        files.heic << stem + QStringLiteral(".HEIC");
        files.raw << stem + QStringLiteral(".DNG");
    }
    return files;
}

struct WaitTimes {
    Times thumbnail;
    int fullFirst = 0;
};

// Key to the painted thumbnail of each file, prefetch off, Rounds times.
WaitTimes stepWaiting(PictureArea& area, QWidget& keys, Stepper& stepper,
                      const QStringList& files) {
    WaitTimes result;
    stepper.setFiles(files);
    for (int i = 0; i < Rounds * int(files.size()); ++i) {
        area.dropCache();
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(&keys, &press);
        while (area.isDecoding() && area.standInThumbnail().isNull())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (area.isDecoding()) {
            area.viewport()->repaint();
            result.thumbnail.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        } else {
            ++result.fullFirst;
        }
        while (area.isDecoding())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (area.picture().image().isNull())
            std::abort();
        waitMs(int(KeyIntervalMs - timer.elapsed()));
    }
    return result;
}

void printWait(const char* what, const WaitTimes& t) {
    const double median = t.thumbnail.ms.empty() ? 0 : t.thumbnail.median();
    std::printf("%-44s %9.1f %9.1f %6d", what, median,
                t.thumbnail.ms.empty() ? 0 : t.thumbnail.p90(), t.fullFirst);
    std::printf(" %6s %s\n", "30",
                !t.thumbnail.ms.empty() && t.fullFirst == 0 && median <= 30 ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    SteppingBench bench(Width, Height, AreaSize);
    PictureArea& area = bench.area;
    const QStringList& files = bench.files;
    addCameraExif(files);
    // A picture is shown: the first-start hint is gone, as in a sorting
    // session.
    area.loadPicture(files.first(), bench.settings);
    while (area.isDecoding())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    // One warm-up round, so that every file is in the page cache.
    area.setPrefetchEnabled(false);
    step(area, bench.keys, bench.stepper, int(files.size()));
    area.setPrefetchEnabled(true);

    area.dropCache();
    Times plainPaints, confirmedPaints;
    const Times plain = stepPainted(area, bench.keys, int(files.size()), &plainPaints);
    Confirmer confirmer(area);
    // Installed last, so it sees the key before the stepper.
    bench.keys.installEventFilter(&confirmer);
    area.dropCache();
    const Times confirmed = stepPainted(area, bench.keys, int(files.size()), &confirmedPaints);
    bench.keys.removeEventFilter(&confirmer);

    JobModel job;
    job.replaceFiles(files);
    ShootingInfoCache infos;
    QLabel takenLabel;
    QAction panelToggle;
    panelToggle.setCheckable(true);
    panelToggle.setChecked(true);
    ShootingInfoPresenter presenter(job, infos, &area, &takenLabel, &panelToggle);
    InfoFollower follower(job, presenter, bench.stepper);
    bench.keys.installEventFilter(&follower);
    area.dropCache();
    Times panelPaints;
    const Times withPanel = stepPainted(area, bench.keys, int(files.size()), &panelPaints);
    bench.keys.removeEventFilter(&follower);
    const int panelRows = int(area.shootingInfo().size());
    job.setEntries({}, -1); // the panel off for what follows

    std::printf("\npicture area %dx%d, fit mode, %lld pictures of %d x %d, a key every %d ms\n",
                area.viewport()->width(), area.viewport()->height(),
                static_cast<long long>(files.size()), Width, Height, KeyIntervalMs);
    std::printf("%-44s %9s %9s %6s\n", "key to painted picture, prefetch on", "median", "p90",
                "goal");
    std::printf("%-44s %9.1f %9.1f\n", "without the note", plain.median(), plain.p90());
    std::printf("%-44s %9.1f %9.1f %6s %s\n", "with the confirmation note", confirmed.median(),
                confirmed.p90(), "16", confirmed.median() <= 16 ? "met" : "MISSED");
    std::printf("%-44s %9.1f %9.1f %6s %s\n", "with the shooting information panel",
                withPanel.median(), withPanel.p90(), "16",
                withPanel.median() <= 16 && panelRows > 10 ? "met" : "MISSED");
    std::printf("%-44s %9.1f %9.1f   (%d rows)\n", "paint of the area alone, with the panel",
                panelPaints.median(), panelPaints.p90(), panelRows);
    std::printf("%-44s %9.1f %9.1f\n", "paint of the area alone, without the note",
                plainPaints.median(), plainPaints.p90());
    std::printf("%-44s %9.1f %9.1f\n", "paint of the area alone, with the note",
                confirmedPaints.median(), confirmedPaints.p90());

    // The note alone, with a picture shown and nothing decoding: a key's
    // note and the paint of the area, against the paint without it.
    while (area.isDecoding() || area.isPrefetching())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Times bare, noted;
    for (int i = 0; i < 100; ++i) {
        QElapsedTimer timer;
        timer.start();
        area.viewport()->repaint();
        bare.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        area.showConfirmation(i % 2 ? QStringLiteral("→ 花 (flowers)") : QStringLiteral("→ 海"));
        area.viewport()->repaint();
        noted.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("%-44s %9.2f %9.2f\n", "paint of a shown picture, no decode running", bare.median(),
                bare.p90());
    std::printf("%-44s %9.2f %9.2f\n", "the same with a new note", noted.median(), noted.p90());

    const WaitFiles wait = makeWaitFiles(bench.dir);
    std::printf("\n%d files a kind made for the wait\n", FilesPerKind);
    area.setPrefetchEnabled(false);
    // In the page cache, as a folder just looked at.
    for (const QStringList* list : {&wait.heic, &wait.raw})
        for (const QString& path : *list)
            readAll(path);
    const WaitTimes heic = stepWaiting(area, bench.keys, bench.stepper, wait.heic);
    const WaitTimes raw = stepWaiting(area, bench.keys, bench.stepper, wait.raw);
    std::printf("%-44s %9s %9s %6s %6s\n", "key to painted thumbnail, full decode pending",
                "median", "p90", "late", "goal");
    printWait("12 MP HEIC, thumbnail item", heic);
    printWait("24 MP RAW, preview's EXIF thumbnail", raw);
    return 0;
}
