#include "app/PictureArea.h"
#include "core/StatusSink.h"
#include "core/StatusTexts.h"
#include "images/PictureFit.h"
#include "images/PictureLoader.h"
#include "support/JpegFixtures.h"
#include "support/ManualClock.h"
#include "support/PictureFixtures.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMutex>
#include <QScrollBar>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <jerror.h>

using namespace velkar;
using namespace velkar::test;

namespace {

// Records every panel write with the state of the window at that moment.
class RecordingSink : public QObject, public StatusSink {
    Q_OBJECT
public:
    struct Write {
        Panel panel;
        QString text;
        bool pictureVisible;
        bool busyCursor;
    };

    void setPanelText(Panel panel, const QString& text) override {
        m_texts[int(panel)] = text;
        const QCursor* cursor = QApplication::overrideCursor();
        writes.append(
            {panel, text, view && view->isVisible(), cursor && cursor->shape() == Qt::WaitCursor});
        if (panel == Panel::Message)
            emit messageWritten(text);
    }
    QString panelText(Panel panel) const override { return m_texts[int(panel)]; }
    void reset() {
        writes.clear();
        view = nullptr;
        for (QString& t : m_texts)
            t.clear();
    }

    QList<Write> writes;
    QWidget* view = nullptr;

signals:
    void messageWritten(const QString& text);

private:
    QString m_texts[3];
};

// Every reading is a second later: each progress call after the first
// makes a running report.
class RushingClock : public Clock {
public:
    qint64 nowMs() const override { return m_now += 1000; }

private:
    mutable qint64 m_now = 0;
};

// Like RushingClock, and at its pauseAt-th reading (from 1) it holds the
// thread that reads it until the test resumes it; it notes which threads
// read it and how often it was read after the pause.
class GatedClock : public Clock {
public:
    explicit GatedClock(int pauseAt) : m_pauseAt(pauseAt) {}
    qint64 nowMs() const override {
        const int reading = ++m_readings;
        {
            const QMutexLocker lock(&m_mutex);
            m_readers.insert(QThread::currentThread());
            if (m_pausedThread && m_pausedThread != QThread::currentThread())
                ++m_readingsByOthers;
            if (reading == m_pauseAt)
                m_pausedThread = QThread::currentThread();
        }
        if (reading == m_pauseAt) {
            m_paused.release();
            m_resume.tryAcquire(1, 30000); // a hang would stall the test, not the suite
        }
        return reading * 1000;
    }
    // Readings since the pause by threads other than the one that paused.
    int readingsByOthersSincePause() const {
        const QMutexLocker lock(&m_mutex);
        return m_readingsByOthers;
    }
    bool waitUntilPaused() { return m_paused.tryAcquire(1, 30000); }
    void resume() { m_resume.release(); }
    int readings() const { return m_readings; }
    QSet<QThread*> readers() const {
        const QMutexLocker lock(&m_mutex);
        return m_readers;
    }

private:
    const int m_pauseAt;
    mutable std::atomic_int m_readings = 0;
    mutable QMutex m_mutex;
    mutable QSet<QThread*> m_readers;
    mutable QThread* m_pausedThread = nullptr;
    mutable int m_readingsByOthers = 0;
    mutable QSemaphore m_paused;
    mutable QSemaphore m_resume;
};

// A status panel that notes each text it paints, with whether the picture
// area was decoding at that moment.
class PaintedLabel : public QLabel {
public:
    struct Painted {
        QString text;
        bool decoding;
    };
    QList<Painted> painted;
    const PictureArea* area = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override {
        painted.append({text(), area && area->isDecoding()});
        QLabel::paintEvent(event);
    }
};

QImage colourBitmap(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(200, 30, 60));
    return image;
}

} // namespace

class TestPictureArea : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void jpegIsDecodedInTheBackground();
    void decodeRunsOffTheWindowThreadAndPaintsItsProgress();
    void newPictureDuringADecodeAbandonsIt();
    void runningReportsWhileHidden();
    void pictureText_data();
    void pictureText();
    void bitmapMakesNoReports();
    void failedLoads();
    void decodeErrorIsReportedAfterThePaint();
    void forgedJpegIsRefusedWithoutItsCost();
    void truncatedJpegStillShows();
    void nextFileScrollsBackToTopLeft();
    void pictureStaysAtTopLeft();
    void fitModeCentresAndFitsAgainOnResize();
    void zoomKeepsThePicturePointUnderThePointer_data();
    void zoomKeepsThePicturePointUnderThePointer();
    void zoomStaysOnAtTheSameRelativePoint();
    void zoomShowsThePictureStretchedUntilDecoded();
    void zoomedPartShowsThePixelsOfItsPlace_data();
    void zoomedPartShowsThePixelsOfItsPlace();
    void scrollPastTheDecodedPartAsksForAnother();
    void clicksAndDragsLeaveTheFocusAlone();
    void prefetchedPictureIsShownWithoutADecode();
    void keyForThePictureBeingPrefetchedWaitsForThatDecode();
    void picturesDecodingOnEveryCoreArePrefetchedOneByOne_data();
    void picturesDecodingOnEveryCoreArePrefetchedOneByOne();
    void changesAfterThePrefetchAreDecodedAgain_data();
    void changesAfterThePrefetchAreDecodedAgain();
    void otherKindsArePrefetchedAndNamed_data();
    void otherKindsArePrefetchedAndNamed();
    void otherKindFailingToDecodeShowsTheFailedLoadText();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    void makeArea(const Clock* clock = nullptr);
    // Paints once the worker has handed over the decoded picture.
    void paint() {
        QTRY_VERIFY(!m_area->isDecoding());
        m_area->pictureView()->repaint();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    RecordingSink m_sink;
    std::unique_ptr<PictureArea> m_area;
};

void TestPictureArea::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_sink.reset();
}

void TestPictureArea::cleanup() {
    m_area.reset();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestPictureArea::makeArea(const Clock* clock) {
    m_area = std::make_unique<PictureArea>(&m_sink, nullptr, clock);
    m_sink.view = m_area->pictureView();
    m_area->resize(320, 240);
    m_area->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_area.get()));
}

void TestPictureArea::jpegIsDecodedInTheBackground() {
    makeArea();
    QVERIFY(writeFile(path("a.jpg"), encodeJpeg(200, 100)));
    PictureSettings s;
    s.scale = 1;
    m_area->loadPicture(path("a.jpg"), s);
    // The file is read and decoded on a worker, with the picture hidden and
    // the busy cursor meanwhile.
    QVERIFY(m_area->isDecoding());
    QVERIFY(m_area->pictureView()->isHidden());
    QVERIFY(QApplication::overrideCursor());
    QVERIFY(m_sink.writes.isEmpty());

    paint();
    QVERIFY(!m_area->picture().needsDecoding());
    QCOMPARE(m_area->pictureView()->size(), QSize(100, 50));
    QCOMPARE(m_area->picture().image().size(), QSize(100, 50));
    QVERIFY(m_area->pictureView()->isVisible());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // A quick decoding shows no percentage; the end empties the message
    // panel, then writes the picture panel.
    QCOMPARE(m_sink.writes.size(), 2);
    QCOMPARE(m_sink.writes[0].panel, StatusSink::Panel::Message);
    QCOMPARE(m_sink.writes[0].text, QString());
    QCOMPARE(m_sink.writes[1].panel, StatusSink::Panel::Picture);
    QVERIFY(m_sink.writes[1].busyCursor);
    QVERIFY(!m_sink.writes[1].pictureVisible);

    // What the view shows is the decoded picture.
    const QImage shown = m_area->pictureView()->grab().toImage();
    QCOMPARE(shown.convertToFormat(QImage::Format_RGB888),
             referenceDecode(encodeJpeg(200, 100), 2, false, false));
    QCOMPARE(m_sink.writes.size(), 2); // drawn again without decoding
}

void TestPictureArea::decodeRunsOffTheWindowThreadAndPaintsItsProgress() {
    // The worker stops at the fortieth reading of the clock, some running
    // reports into the decode, until the window thread has painted one:
    // with the decode on the window thread nothing could be painted
    // meanwhile.
    GatedClock clock(40);
    makeArea(&clock);
    PaintedLabel panel;
    panel.area = m_area.get();
    panel.resize(300, 20);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QObject::connect(&m_sink, &RecordingSink::messageWritten, &panel, &QLabel::setText);
    QVERIFY(writeFile(path("IMG_0012.JPG"), encodeJpeg(1200, 900, 90, true)));
    m_area->loadPicture(path("IMG_0012.JPG"), {});
    QVERIFY(clock.waitUntilPaused());
    const QString prefix = QStringLiteral("IMG_0012.JPGを読み込み中 (");
    auto paintedWhileDecoding = [&] {
        for (const auto& p : panel.painted)
            if (p.decoding && p.text.startsWith(prefix) && p.text.endsWith(QStringLiteral("%)")))
                return true;
        return false;
    };
    QTRY_VERIFY(paintedWhileDecoding());
    // The keys still reach the window: the scroll position answers.
    m_area->scrollTo(0, 0);
    QVERIFY(m_area->isDecoding());
    clock.resume();
    QTRY_VERIFY(!m_area->isDecoding());
    QVERIFY(!clock.readers().contains(QThread::currentThread()));
    QCOMPARE(m_sink.panelText(StatusSink::Panel::Message), QString());
    QVERIFY(
        m_sink.panelText(StatusSink::Panel::Picture).startsWith(QStringLiteral("IMG_0012.JPG (")));
    QVERIFY(m_area->pictureView()->isVisible());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestPictureArea::newPictureDuringADecodeAbandonsIt() {
    GatedClock clock(40);
    makeArea(&clock);
    const QByteArray later = encodeJpeg(64, 48);
    QVERIFY(writeFile(path("first.jpg"), encodeJpeg(1600, 1200, 90, true)));
    QVERIFY(writeFile(path("later.jpg"), later));
    m_area->loadPicture(path("first.jpg"), {});
    QVERIFY(clock.waitUntilPaused());
    const int readingsBefore = clock.readings();
    // The next key: the first picture is no longer wanted.
    m_area->loadPicture(path("later.jpg"), {});
    clock.resume();
    paint();
    QCOMPARE(m_area->pictureFileName(), path("later.jpg"));
    QCOMPARE(m_area->picture().image(), referenceDecode(later, 1, false, false));
    QCOMPARE(m_area->pictureView()->grab().toImage().convertToFormat(QImage::Format_RGB888),
             referenceDecode(later, 1, false, false));
    // The first decode stopped at its next progress call instead of running
    // through its hundreds of rows; the later picture is small.
    QVERIFY2(clock.readings() - readingsBefore < 30, qPrintable(QString::number(clock.readings())));
    // Nothing of the first picture was ever reported as shown.
    for (const auto& w : m_sink.writes)
        QVERIFY(!w.text.startsWith(QStringLiteral("first.jpg")));
    QVERIFY(m_sink.panelText(StatusSink::Panel::Picture).startsWith(QStringLiteral("later.jpg (")));
    QVERIFY(m_area->pictureView()->isVisible());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestPictureArea::runningReportsWhileHidden() {
    RushingClock clock;
    makeArea(&clock);
    QVERIFY(writeFile(path("IMG_0012.JPG"), encodeJpeg(256, 256, 90, true)));
    m_area->loadPicture(path("IMG_0012.JPG"), {});
    paint();

    QList<RecordingSink::Write> running;
    for (const auto& w : m_sink.writes)
        if (w.panel == StatusSink::Panel::Message && !w.text.isEmpty())
            running.append(w);
    QVERIFY(running.size() > 2);
    for (const auto& w : running) {
        QVERIFY(w.text.startsWith(QStringLiteral("IMG_0012.JPGを読み込み中 (")));
        QVERIFY(w.text.endsWith(QStringLiteral("%)")));
        QVERIFY(w.busyCursor);
        QVERIFY(!w.pictureVisible);
    }
    QCOMPARE(m_sink.panelText(StatusSink::Panel::Message), QString());
    QVERIFY(m_area->pictureView()->isVisible());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestPictureArea::pictureText_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("autoScale");
    QTest::addColumn<QString>("text");
    QTest::newRow("5 MiB") << qint64(5242880) << false << "a.jpg (5,242,880byte)";
    QTest::newRow("5 MiB, automatic scale")
        << qint64(5242880) << true << "a.jpg (5,242,880byte)[1/4 Size]";
    QTest::newRow("999 bytes") << qint64(999) << false << "a.jpg (999byte)";
    QTest::newRow("999 bytes, automatic scale")
        << qint64(999) << true << "a.jpg (999byte)[Full Size]";
    QTest::newRow("41 KB, automatic scale")
        << qint64(40961) << true << "a.jpg (40,961byte)[Half Size]";
}

void TestPictureArea::pictureText() {
    QFETCH(qint64, size);
    QFETCH(bool, autoScale);
    QFETCH(QString, text);
    makeArea();
    QVERIFY(writeFile(path("a.jpg"), paddedTo(encodeJpeg(16, 16, 50), size)));
    PictureSettings s;
    s.autoScale = autoScale;
    m_area->loadPicture(path("a.jpg"), s);
    paint();
    QCOMPARE(m_sink.panelText(StatusSink::Panel::Picture), text);
    QCOMPARE(m_sink.panelText(StatusSink::Panel::Message), QString());
}

void TestPictureArea::bitmapMakesNoReports() {
    makeArea();
    QVERIFY(writeFile(path("a.jpg"), encodeJpeg(32, 32)));
    QVERIFY(colourBitmap(50, 40).save(path("b.BMP"), "BMP"));
    m_area->loadPicture(path("a.jpg"), {});
    paint();
    m_sink.setPanelText(StatusSink::Panel::Message, QStringLiteral("保存終了"));
    const QString jpegText = m_sink.panelText(StatusSink::Panel::Picture);
    QVERIFY(jpegText.startsWith(QStringLiteral("a.jpg (")));
    const qsizetype before = m_sink.writes.size();

    PictureSettings s;
    s.scale = 3;
    s.grayScale = true;
    m_area->loadPicture(path("b.BMP"), s);
    paint();
    QCOMPARE(m_sink.writes.size(), before);
    QCOMPARE(m_sink.panelText(StatusSink::Panel::Picture), jpegText);
    QVERIFY(!m_area->pictureView()->isHidden());
    QCOMPARE(m_sink.panelText(StatusSink::Panel::Message), QStringLiteral("保存終了"));
    QCOMPARE(m_area->pictureView()->size(), QSize(50, 40));
    QCOMPARE(m_area->pictureView()->grab().toImage().pixel(10, 10), qRgb(200, 30, 60));
}

void TestPictureArea::failedLoads() {
    makeArea();
    QVERIFY(colourBitmap(50, 40).save(path("b.bmp"), "BMP"));
    QVERIFY(writeFile(path("a.jpg"), encodeJpeg(60, 30)));
    QVERIFY(writeFile(path("jpeg.BMP"), encodeJpeg(60, 30)));

    // After a bitmap: a white area of the old size.
    m_area->loadPicture(path("b.bmp"), {});
    paint();
    m_area->loadPicture(path("jpeg.BMP"), {});
    paint();
    QCOMPARE(m_sink.panelText(StatusSink::Panel::Message), statusText::cannotReadFile());
    QCOMPARE(m_area->pictureFileName(), path("jpeg.BMP"));
    QCOMPARE(m_area->pictureView()->size(), QSize(50, 40));
    const QImage blank = m_area->pictureView()->grab().toImage();
    QCOMPARE(blank.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(blank.pixel(49, 39), qRgb(255, 255, 255));

    // After a JPEG: an empty picture area; the picture panel keeps its text.
    m_area->loadPicture(path("a.jpg"), {});
    paint();
    const QString pictureText = m_sink.panelText(StatusSink::Panel::Picture);
    QVERIFY(pictureText.startsWith(QStringLiteral("a.jpg (")));
    m_area->loadPicture(path("missing.jpg"), {});
    paint();
    QCOMPARE(m_sink.panelText(StatusSink::Panel::Message), statusText::cannotReadFile());
    QCOMPARE(m_sink.panelText(StatusSink::Panel::Picture), pictureText);
    QCOMPARE(m_area->pictureView()->size(), QSize(0, 0));
}

void TestPictureArea::decodeErrorIsReportedAfterThePaint() {
    makeArea();
    QVERIFY(writeFile(path("bad.jpg"), corruptSecondScan(encodeJpeg(120, 80, 90, true))));
    QSignalSpy failed(m_area.get(), &PictureArea::decodeFailed);
    m_area->loadPicture(path("bad.jpg"), {});
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(m_area->pictureView()->size(), QSize(120, 80));
    QCOMPARE(failed[0][0].toString(), QStringLiteral("JPEG ｴﾗｰ #%1").arg(JERR_BAD_COMPONENT_ID));
    // The end was reported all the same: cursor and picture restored.
    QVERIFY(m_area->pictureView()->isVisible());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(m_sink.panelText(StatusSink::Panel::Message), QString());
    QVERIFY(m_sink.panelText(StatusSink::Panel::Picture).startsWith(QStringLiteral("bad.jpg (")));
    QCOMPARE(m_area->pictureView()->grab().toImage().pixel(5, 5), qRgb(255, 255, 255));

    // Redrawing does not fail again: nothing is decoded for a paint, and
    // once the next picture has come every report of the first is in.
    paint();
    QVERIFY(writeFile(path("next.jpg"), encodeJpeg(16, 16)));
    m_area->loadPicture(path("next.jpg"), {});
    paint();
    QCOMPARE(failed.size(), 1);
}

// A few hundred bytes announcing a 16384 x 16384 progressive picture: the
// decoding is refused and reported like a damaged file's, and the blank
// picture left in its place takes no memory for its rows.
void TestPictureArea::forgedJpegIsRefusedWithoutItsCost() {
    makeArea();
    QVERIFY(writeFile(path("forged.jpg"),
                      withAnnouncedSize(encodeFlatJpeg(16, 16, true), 16384, 16384)));
    QSignalSpy failed(m_area.get(), &PictureArea::decodeFailed);
    m_area->loadPicture(path("forged.jpg"), {});
    paint();
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(m_area->pictureView()->size(), QSize(16384, 16384));
    QCOMPARE(failed[0][0].toString(), statusText::jpegError(JERR_INPUT_EOF));
    QVERIFY(m_area->picture().image().isNull());
    QVERIFY(m_area->pictureView()->isVisible());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(m_area->pictureView()->grab(QRect(0, 0, 16, 16)).toImage().pixel(5, 5),
             qRgb(255, 255, 255));
}

void TestPictureArea::truncatedJpegStillShows() {
    makeArea();
    const QByteArray whole = encodeJpeg(160, 160);
    QVERIFY(writeFile(path("cut.jpg"), whole.left(whole.size() / 2)));
    QSignalSpy failed(m_area.get(), &PictureArea::decodeFailed);
    m_area->loadPicture(path("cut.jpg"), {});
    paint();
    QCoreApplication::processEvents();
    QCOMPARE(failed.size(), 0);
    QCOMPARE(m_sink.panelText(StatusSink::Panel::Message), QString());
    QCOMPARE(m_area->picture().image().size(), QSize(160, 160));
    QCOMPARE(m_area->picture().image().copy(0, 0, 160, 16),
             referenceDecode(whole, 1, false, false).copy(0, 0, 160, 16));
}

void TestPictureArea::nextFileScrollsBackToTopLeft() {
    makeArea();
    QVERIFY(colourBitmap(900, 700).save(path("big.bmp"), "BMP"));
    QVERIFY(writeFile(path("next.jpg"), encodeJpeg(800, 600)));
    m_area->loadPicture(path("big.bmp"), {});
    paint();
    // The content extent counts a margin of 2 pixels beyond the picture.
    QCOMPARE(m_area->horizontalRange(), 902);
    QCOMPARE(m_area->verticalRange(), 702);
    m_area->scrollTo(100000, 100000); // kept within the range
    QCOMPARE(m_area->horizontalPosition(), 902 - m_area->clientWidth());
    QCOMPARE(m_area->verticalPosition(), 702 - m_area->clientHeight());
    QCOMPARE(m_area->horizontalScrollBar()->singleStep(), 50);

    m_area->loadPicture(path("next.jpg"), {});
    QCOMPARE(m_area->horizontalPosition(), 0);
    QCOMPARE(m_area->verticalPosition(), 0);

    // Also after a failed load.
    paint();
    m_area->scrollTo(300, 300);
    QVERIFY(m_area->horizontalPosition() > 0);
    m_area->loadPicture(path("missing.jpg"), {});
    QCOMPARE(m_area->horizontalPosition(), 0);
    QCOMPARE(m_area->verticalPosition(), 0);
}

void TestPictureArea::pictureStaysAtTopLeft() {
    makeArea();
    QVERIFY(colourBitmap(40, 30).save(path("small.bmp"), "BMP"));
    m_area->loadPicture(path("small.bmp"), {});
    paint();
    const QWidget* view = m_area->pictureView();
    QCOMPARE(view->size(), QSize(40, 30));
    QCOMPARE(view->mapTo(m_area->viewport(), QPoint(0, 0)), QPoint(0, 0));
    QCOMPARE(m_area->horizontalRange(), m_area->clientWidth());
    m_area->scrollTo(10, 10);
    QCOMPARE(m_area->horizontalPosition(), 0);
    QCOMPARE(m_area->verticalPosition(), 0);
}

void TestPictureArea::fitModeCentresAndFitsAgainOnResize() {
    makeArea();
    QVERIFY(writeFile(path("big.jpg"), encodeJpeg(1600, 1200)));
    PictureSettings s;
    s.scale = FitToWindowScale;
    m_area->loadPicture(path("big.jpg"), s);
    QVERIFY(!m_area->horizontalScrollBar()->isVisible());
    QVERIFY(!m_area->verticalScrollBar()->isVisible());
    QSize viewport = m_area->viewport()->size();
    QSize fitted = fittedSize(QSize(1600, 1200), viewport);
    QVERIFY(fitted.width() == viewport.width() || fitted.height() == viewport.height());
    paint();
    QCOMPARE(m_area->pictureView()->size(), fitted);
    QCOMPARE(m_area->picture().image().size(), fitted);
    // Centred: the margins on either side differ by a pixel at most.
    auto margins = [this] {
        const QPoint at = m_area->pictureView()->mapTo(m_area->viewport(), QPoint(0, 0));
        const QSize room = m_area->viewport()->size() - m_area->pictureView()->size();
        return QPair<int, int>(qAbs(room.width() - 2 * at.x()), qAbs(room.height() - 2 * at.y()));
    };
    QVERIFY(margins().first <= 1 && margins().second <= 1);
    QLocale grouped(QLocale::C);
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);
    QCOMPARE(m_sink.panelText(StatusSink::Panel::Picture),
             QStringLiteral("big.jpg (%1byte)[Fit %2%]")
                 .arg(grouped.toString(QFileInfo(path("big.jpg")).size()))
                 .arg(fitPercent(QSize(1600, 1200), fitted)));

    // Larger: the decoded picture is too small, so it is decoded again.
    m_area->resize(700, 600);
    viewport = m_area->viewport()->size();
    fitted = fittedSize(QSize(1600, 1200), viewport);
    QCOMPARE(m_area->pictureView()->size(), fitted);
    QVERIFY(m_area->picture().needsDecoding());
    const qsizetype writesBefore = m_sink.writes.size();
    paint();
    QVERIFY(m_sink.writes.size() > writesBefore);
    QCOMPARE(m_area->picture().image().size(), fitted);

    // Smaller: reduced from what was decoded, without a decode.
    m_area->resize(300, 400);
    fitted = fittedSize(QSize(1600, 1200), m_area->viewport()->size());
    QVERIFY(!m_area->picture().needsDecoding());
    const qsizetype writesAfter = m_sink.writes.size();
    paint();
    QCOMPARE(m_sink.writes.size(), writesAfter);
    QCOMPARE(m_area->pictureView()->size(), fitted);
    QCOMPARE(m_area->pictureView()->grab().toImage().size(), fitted);
    QVERIFY(margins().first <= 1 && margins().second <= 1);
    // The panel tells the scale in force now, not that of the first fit.
    QVERIFY(m_sink.panelText(StatusSink::Panel::Picture)
                .endsWith(QLatin1Char('[') + fitScaleName(fitPercent(QSize(1600, 1200), fitted)) +
                          QLatin1Char(']')));
    QVERIFY(m_area->pictureView()->mapTo(m_area->viewport(), QPoint(0, 0)).y() > 20);
}

namespace {

void wheel(QWidget* viewport, const QPoint& at, bool zoomIn) {
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, zoomIn ? 120 : -120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

} // namespace

void TestPictureArea::zoomKeepsThePicturePointUnderThePointer_data() {
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("times");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<int>("zoom");

    // The area is 320 x 240 with its frame; the picture, 1600 x 1200, is
    // fitted at 20 %.
    QTest::newRow("Ctrl+1 at the centre") << "toggle" << 1 << QPoint(160, 120) << 100;
    QTest::newRow("double-click upper left") << "double-click" << 1 << QPoint(70, 50) << 100;
    QTest::newRow("double-click lower right") << "double-click" << 1 << QPoint(250, 200) << 100;
    QTest::newRow("wheel to 25%") << "wheel" << 1 << QPoint(100, 150) << 25;
    QTest::newRow("wheel to 50%") << "wheel" << 2 << QPoint(220, 60) << 50;
    QTest::newRow("wheel to 100%") << "wheel" << 3 << QPoint(140, 180) << 100;
    QTest::newRow("wheel to 200%") << "wheel" << 4 << QPoint(200, 100) << 200;
    QTest::newRow("wheel past 200%") << "wheel" << 6 << QPoint(180, 130) << 200;
}

void TestPictureArea::zoomKeepsThePicturePointUnderThePointer() {
    QFETCH(QString, gesture);
    QFETCH(int, times);
    QFETCH(QPoint, pointer);
    QFETCH(int, zoom);

    makeArea();
    QVERIFY(writeFile(path("big.jpg"), encodeJpeg(1600, 1200)));
    PictureSettings s;
    s.scale = FitToWindowScale;
    m_area->loadPicture(path("big.jpg"), s);
    paint();
    QWidget* viewport = m_area->viewport();
    const QPointF before = m_area->picturePointAt(pointer);
    QVERIFY(before.x() > 0 && before.y() > 0);
    QSignalSpy toggled(m_area.get(), &PictureArea::actualPixelsChanged);

    for (int i = 0; i < times; ++i) {
        if (gesture == QLatin1String("toggle"))
            m_area->toggleActualPixels();
        else if (gesture == QLatin1String("double-click"))
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, pointer);
        else
            wheel(viewport, pointer, true);
    }
    QCOMPARE(m_area->zoom(), zoom);
    QCOMPARE(toggled.size(), 1);
    QVERIFY(!m_area->picture().isFitted());
    QCOMPARE(m_area->pictureView()->size(), QSize(1600, 1200) * zoom / 100);
    // The point looked at is still under the pointer, to the pixel of the
    // coarser of the two scales (about 5 picture pixels a screen pixel at 20 %).
    const QPointF after = m_area->picturePointAt(pointer);
    QVERIFY2(qAbs(after.x() - before.x()) <= 6 && qAbs(after.y() - before.y()) <= 6,
             qPrintable(QStringLiteral("%1,%2 became %3,%4")
                            .arg(before.x())
                            .arg(before.y())
                            .arg(after.x())
                            .arg(after.y())));
    paint();
    QVERIFY(
        m_sink.panelText(StatusSink::Panel::Picture).endsWith(QStringLiteral("[%1%]").arg(zoom)));
    // Decoded at the libjpeg scale of the zoom, then enlarged as it is
    // drawn; only the part shown and its margin.
    const int reduction = 1 << zoomDecodeScale(zoom);
    QCOMPARE(m_area->picture().size(), QSize(1600 / reduction, 1200 / reduction));
    QVERIFY(m_area->picture().region().isValid());
    QVERIFY(m_area->picture().shows(m_area->shownRegion()));

    // A double-click goes back to the chosen scale.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, pointer);
    QCOMPARE(m_area->zoom(), 0);
    QCOMPARE(toggled.size(), 2);
    paint();
    QVERIFY(m_area->picture().isFitted());
    QVERIFY(m_sink.panelText(StatusSink::Panel::Picture).endsWith(QStringLiteral("[Fit 20%]")));
}

void TestPictureArea::zoomStaysOnAtTheSameRelativePoint() {
    makeArea();
    QVERIFY(writeFile(path("a.jpg"), encodeJpeg(1600, 1200)));
    QVERIFY(writeFile(path("b.jpg"), encodeJpeg(800, 1000)));
    PictureSettings s;
    s.scale = FitToWindowScale;
    m_area->loadPicture(path("a.jpg"), s);
    paint();
    // A point at a quarter across and three quarters down.
    m_area->zoomTo(100, QPointF(400, 900), m_area->viewport()->rect().center());
    paint();
    // Where the user looks once the scroll bars have taken their room.
    auto centre = [this] { return m_area->viewport()->rect().center(); };
    const QPointF looked = m_area->picturePointAt(centre());
    QVERIFY(qAbs(looked.x() - 400) <= 8 && qAbs(looked.y() - 900) <= 8);

    // The next picture is prefetched at the zoom's scale, so it shows at once.
    m_area->prefetch({path("b.jpg")}, s);
    QTRY_VERIFY(!m_area->isPrefetching());
    const int hits = m_area->cacheHits();
    const int requests = m_area->regionRequests();
    m_area->loadPicture(path("b.jpg"), s);
    QTRY_COMPARE(m_area->cacheHits(), hits + 1);
    QVERIFY(!m_area->isDecoding());
    QCOMPARE(m_area->zoom(), 100);
    QCOMPARE(m_area->pictureView()->size(), QSize(800, 1000));
    paint();
    const QPointF at = m_area->picturePointAt(centre());
    const QPointF expected(looked.x() / 2, looked.y() * 1000 / 1200);
    QVERIFY2(qAbs(at.x() - expected.x()) <= 1 && qAbs(at.y() - expected.y()) <= 1,
             qPrintable(QStringLiteral("%1,%2 in place of %3,%4")
                            .arg(at.x())
                            .arg(at.y())
                            .arg(expected.x())
                            .arg(expected.y())));
    // The prefetch decoded only the part around the same relative point,
    // and it holds all the area shows: no part is asked for afterwards.
    QVERIFY(m_area->picture().region().isValid());
    QVERIFY(m_area->picture().image().width() < 800 || m_area->picture().image().height() < 1000);
    QVERIFY(m_area->picture().shows(m_area->shownRegion()));
    QVERIFY(!m_area->isFetchingRegion());
    QCOMPARE(m_area->regionRequests(), requests);
    QVERIFY(m_sink.panelText(StatusSink::Panel::Picture).startsWith(QStringLiteral("b.jpg (")));
    QVERIFY(m_sink.panelText(StatusSink::Panel::Picture).endsWith(QStringLiteral("[100%]")));

    // Off: the next picture is fitted again.
    m_area->toggleActualPixels();
    QCOMPARE(m_area->zoom(), 0);
    m_area->loadPicture(path("a.jpg"), s);
    paint();
    QVERIFY(m_area->picture().isFitted());
}

void TestPictureArea::zoomShowsThePictureStretchedUntilDecoded() {
    makeArea();
    QVERIFY(writeFile(path("big.jpg"),
                      encodeJpeg(1600, 1200, 90, false, JpegKind::Colour, photoSample)));
    PictureSettings s;
    s.scale = FitToWindowScale;
    m_area->loadPicture(path("big.jpg"), s);
    paint();
    const QImage fitted = m_area->picture().image().convertToFormat(QImage::Format_RGB32);

    m_area->toggleActualPixels();
    // The full-size decode has not arrived: no event has run since.
    QVERIFY(m_area->isDecoding());
    QVERIFY(m_area->picture().image().isNull());
    QVERIFY(m_area->pictureView()->isVisible());
    const QImage shown =
        m_area->pictureView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(1600, 1200));
    for (const QPointF f : {QPointF(0.25, 0.25), QPointF(0.5, 0.5), QPointF(0.8, 0.7)}) {
        const QRgb want = fitted.pixel(int(f.x() * fitted.width()), int(f.y() * fitted.height()));
        const QRgb got = shown.pixel(int(f.x() * 1600), int(f.y() * 1200));
        QVERIFY2(qAbs(qRed(got) - qRed(want)) <= 24 && qAbs(qGreen(got) - qGreen(want)) <= 24 &&
                     qAbs(qBlue(got) - qBlue(want)) <= 24,
                 qPrintable(QStringLiteral("%1 in place of %2").arg(got, 0, 16).arg(want, 0, 16)));
    }
    paint();
    QCOMPARE(m_area->picture().size(), QSize(1600, 1200));
    QVERIFY(m_area->picture().shows(m_area->shownRegion()));
}

namespace {

// A picture whose pixels tell where they are: red grows to the right, green
// downwards, blue in stripes, smooth enough for JPEG to keep them apart.
unsigned char whereSample(int x, int y, int channel) {
    switch (channel) {
    case 0:
        return (unsigned char)(x * 255 / 1599);
    case 1:
        return (unsigned char)(y * 255 / 1199);
    default:
        return (unsigned char)((x + y) % 64 * 4);
    }
}

QImage uprightWhole(const QString& path) {
    PictureLoader loader;
    if (!loader.loadPicture(path, {}))
        return QImage();
    ManualClock clock;
    JpegProgress progress(clock, [](ProgressStage, int) {});
    loader.picture().decode(progress);
    return loader.picture().image().convertToFormat(QImage::Format_RGB32);
}

// What the area shows at a point of its viewport.
QRgb shownAt(const PictureArea& area, const QPoint& at) {
    return area.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(at);
}

} // namespace

void TestPictureArea::zoomedPartShowsThePixelsOfItsPlace_data() {
    QTest::addColumn<int>("orientation");
    QTest::newRow("upright") << 1;
    QTest::newRow("turned a quarter") << 6;
    QTest::newRow("mirrored and turned") << 7;
}

void TestPictureArea::zoomedPartShowsThePixelsOfItsPlace() {
    QFETCH(int, orientation);
    makeArea();
    QVERIFY(writeFile(
        path("where.jpg"),
        withExifOrientation(encodeJpeg(1600, 1200, 95, false, JpegKind::Colour, whereSample),
                            orientation)));
    const QImage whole = uprightWhole(path("where.jpg"));
    QVERIFY(!whole.isNull());
    PictureSettings s;
    s.scale = FitToWindowScale;
    m_area->loadPicture(path("where.jpg"), s);
    paint();

    m_area->toggleActualPixels();
    paint();
    QVERIFY(!m_area->isFetchingRegion());
    const Picture& picture = m_area->picture();
    QVERIFY(picture.region().isValid());
    QVERIFY(picture.image().width() < whole.width() && picture.image().height() < whole.height());
    // At the view's centre: the picture's centre pixel, as the whole
    // picture decoded has it.
    const QPoint centre = m_area->viewport()->rect().center();
    const QPointF at = m_area->picturePointAt(centre);
    QVERIFY2(qAbs(at.x() - whole.width() / 2.0) <= 2 && qAbs(at.y() - whole.height() / 2.0) <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
    const QPoint pixel = at.toPoint();
    QCOMPARE(shownAt(*m_area, centre), whole.pixel(pixel));
    // And every pixel shown is the one of its place: the corners of the
    // area too.
    const QRect area = m_area->viewport()->rect().adjusted(0, 0, -2, -2);
    for (const QPoint corner : {area.topLeft(), area.bottomRight()})
        QCOMPARE(shownAt(*m_area, corner), whole.pixel(m_area->picturePointAt(corner).toPoint()));
}

void TestPictureArea::scrollPastTheDecodedPartAsksForAnother() {
    makeArea();
    QVERIFY(writeFile(path("where.jpg"),
                      encodeJpeg(1600, 1200, 95, false, JpegKind::Colour, whereSample)));
    const QImage whole = uprightWhole(path("where.jpg"));
    PictureSettings s;
    s.scale = FitToWindowScale;
    m_area->loadPicture(path("where.jpg"), s);
    paint();
    m_area->toggleActualPixels();
    paint();
    const QRect decoded = m_area->picture().region();
    const int requests = m_area->regionRequests();

    // Within the margin: nothing to decode.
    m_area->scrollTo(m_area->horizontalPosition() + RegionMargin / 2,
                     m_area->verticalPosition() - RegionMargin / 2);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(!m_area->isFetchingRegion());
    QCOMPARE(m_area->regionRequests(), requests);
    QCOMPARE(m_area->picture().region(), decoded);

    // Past it: the part the area comes to, which then shows its own pixels.
    // Both bars move, and one part is asked for.
    m_area->scrollTo(0, m_area->verticalRange());
    QTRY_COMPARE(m_area->regionRequests(), requests + 1);
    QTRY_VERIFY(!m_area->isFetchingRegion());
    QVERIFY(m_area->picture().shows(m_area->shownRegion()));
    QVERIFY(!m_area->picture().region().contains(decoded));
    const QPoint centre = m_area->viewport()->rect().center();
    QCOMPARE(shownAt(*m_area, centre), whole.pixel(m_area->picturePointAt(centre).toPoint()));
    QCOMPARE(m_area->regionRequests(), requests + 1);
    QCOMPARE(m_area->zoom(), 100);
}

void TestPictureArea::clicksAndDragsLeaveTheFocusAlone() {
    QWidget window;
    auto* box = new QLineEdit(&window);
    auto* area = new PictureArea(&m_sink, &window);
    box->setGeometry(0, 0, 320, 24);
    area->setGeometry(0, 30, 320, 240);
    window.resize(320, 270);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());

    QVERIFY(writeFile(path("big.jpg"), encodeJpeg(1600, 1200)));
    area->loadPicture(path("big.jpg"), {});
    QTRY_VERIFY(!area->isDecoding());
    QWidget* viewport = area->viewport();
    area->scrollTo(300, 300);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(100, 100));
    QVERIFY(box->hasFocus());

    // Dragged with the left button: the picture follows the pointer.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(viewport, QPoint(150, 110));
    QTest::mouseMove(viewport, QPoint(100, 100));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(100, 100));
    QCOMPARE(area->horizontalPosition(), 400);
    QCOMPARE(area->verticalPosition(), 350);
    QVERIFY(box->hasFocus());

    QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(100, 100));
    QCOMPARE(area->zoom(), 100);
    QVERIFY(box->hasFocus());
    QTRY_VERIFY(!area->isDecoding());
}

void TestPictureArea::prefetchedPictureIsShownWithoutADecode() {
    makeArea();
    const QByteArray second = encodeJpeg(300, 200, 90, false, JpegKind::Colour, photoSample);
    QVERIFY(writeFile(path("a.jpg"), encodeJpeg(200, 100)));
    QVERIFY(writeFile(path("b.jpg"), second));
    m_area->loadPicture(path("a.jpg"), {});
    m_area->prefetch({path("b.jpg")}, {});
    paint();
    QTRY_VERIFY(!m_area->isPrefetching());
    QVERIFY(m_area->isCached(path("b.jpg"), {}));

    m_area->loadPicture(path("b.jpg"), {});
    // Shown as soon as a worker has found the file unchanged: no decode, no
    // busy cursor, no hidden picture.
    QVERIFY(m_area->pictureView()->isVisible());
    QTRY_COMPARE(m_area->cacheHits(), 1);
    QVERIFY(!m_area->isDecoding());
    QVERIFY(m_area->pictureView()->isVisible());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(m_area->picture().image(), referenceDecode(second, 1, false, false));
    QVERIFY(m_sink.panelText(StatusSink::Panel::Picture).startsWith(QStringLiteral("b.jpg (")));
    for (const auto& w : m_sink.writes)
        QVERIFY(!(w.text.startsWith(QStringLiteral("b.jpg")) && w.busyCursor));

    // One step back is instant too.
    m_area->loadPicture(path("a.jpg"), {});
    QTRY_COMPARE(m_area->cacheHits(), 2);
    QVERIFY(!m_area->isDecoding());
    QVERIFY(m_sink.panelText(StatusSink::Panel::Picture).startsWith(QStringLiteral("a.jpg (")));

    // Dropped: decoded again.
    m_area->dropCache();
    m_area->loadPicture(path("b.jpg"), {});
    QVERIFY(m_area->isDecoding());
    paint();
    QCOMPARE(m_area->cacheHits(), 2);
}

void TestPictureArea::keyForThePictureBeingPrefetchedWaitsForThatDecode() {
    // The small picture's decode reads the clock a few times; the prefetch
    // of the large one pauses at the fortieth reading, well inside it.
    GatedClock clock(40);
    makeArea(&clock);
    const QByteArray big = encodeJpeg(1600, 1200, 90, true);
    QVERIFY(writeFile(path("a.jpg"), encodeJpeg(64, 48)));
    QVERIFY(writeFile(path("big.jpg"), big));
    m_area->loadPicture(path("a.jpg"), {});
    m_area->prefetch({path("big.jpg")}, {});
    // The prefetch starts once the shown picture is decoded.
    QTRY_VERIFY(!m_area->isDecoding());
    QVERIFY(clock.waitUntilPaused());
    QVERIFY(m_area->isPrefetching());

    m_area->loadPicture(path("big.jpg"), {});
    QVERIFY(m_area->isDecoding());
    QVERIFY(m_area->pictureView()->isHidden());
    QVERIFY(QApplication::overrideCursor());
    clock.resume();
    paint();
    // The prefetch went on to the end; nothing decoded the picture again.
    QCOMPARE(clock.readingsByOthersSincePause(), 0);
    QCOMPARE(m_area->cacheHits(), 0);
    QCOMPARE(m_area->picture().image(), referenceDecode(big, 1, false, false));
    QVERIFY(m_sink.panelText(StatusSink::Panel::Picture).startsWith(QStringLiteral("big.jpg (")));
    QVERIFY(m_area->pictureView()->isVisible());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TestPictureArea::picturesDecodingOnEveryCoreArePrefetchedOneByOne_data() {
    QTest::addColumn<QStringList>("ahead");
    QTest::addColumn<int>("sideBySide");
    QTest::newRow("two JPEG photos") << QStringList{"b.jpg", "c.jpg"} << 2;
    QTest::newRow("two HEIC photos") << QStringList{"x.heic", "y.heic"} << 1;
    QTest::newRow("a JPEG, then a HEIC") << QStringList{"b.jpg", "x.heic"} << 1;
    QTest::newRow("a HEIC, then a JPEG") << QStringList{"x.heic", "b.jpg"} << 1;
}

void TestPictureArea::picturesDecodingOnEveryCoreArePrefetchedOneByOne() {
    QFETCH(QStringList, ahead);
    QFETCH(int, sideBySide);
    makeArea();
    const QByteArray heic = heifEncoded({quadrants(96, 64)}, heif_compression_HEVC);
    QVERIFY(!heic.isEmpty());
    QVERIFY(writeFile(path("a.jpg"), encodeJpeg(64, 48)));
    QVERIFY(writeFile(path("b.jpg"), encodeJpeg(400, 300)));
    QVERIFY(writeFile(path("c.jpg"), encodeJpeg(300, 400)));
    QVERIFY(writeFile(path("x.heic"), heic));
    QVERIFY(writeFile(path("y.heic"), heic));
    m_area->loadPicture(path("a.jpg"), {});
    QTRY_VERIFY(!m_area->isDecoding());

    QStringList paths;
    for (const QString& name : ahead)
        paths << path(name);
    m_area->prefetch(paths, {});
    // A HEIC photo decodes its tiles on every core: beside another decode
    // the nearest picture would be ready no sooner than the one after it.
    QCOMPARE(m_area->runningPrefetches(), sideBySide);
    QTRY_VERIFY(!m_area->isPrefetching());
    for (const QString& p : paths)
        QVERIFY(m_area->isCached(p, {}));
}

void TestPictureArea::changesAfterThePrefetchAreDecodedAgain_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("file rewritten") << "file";
    QTest::newRow("scale") << "scale";
    QTest::newRow("gray") << "gray";
    QTest::newRow("window size in fit mode") << "area";
}

void TestPictureArea::changesAfterThePrefetchAreDecodedAgain() {
    QFETCH(QString, change);
    makeArea();
    QVERIFY(writeFile(path("a.jpg"), encodeJpeg(200, 100)));
    QVERIFY(writeFile(path("b.jpg"), encodeJpeg(400, 300)));
    PictureSettings s;
    if (change == "area")
        s.scale = FitToWindowScale;
    m_area->loadPicture(path("a.jpg"), s);
    m_area->prefetch({path("b.jpg")}, s);
    paint();
    QTRY_VERIFY(!m_area->isPrefetching());
    QVERIFY(m_area->isCached(path("b.jpg"), s));

    QByteArray expected = encodeJpeg(400, 300);
    int denominator = 1;
    if (change == "file") {
        // Other content, other size, other time: the prefetched picture is stale.
        expected = encodeJpeg(360, 240, 70, false, JpegKind::Colour, photoSample);
        QVERIFY(writeFile(path("b.jpg"), expected));
    } else if (change == "scale") {
        s.scale = 1;
        denominator = 2;
    } else if (change == "gray") {
        s.grayScale = true;
    } else {
        m_area->resize(m_area->size() + QSize(40, 30));
    }
    m_area->loadPicture(path("b.jpg"), s);
    QVERIFY(m_area->isDecoding());
    paint();
    QCOMPARE(m_area->cacheHits(), 0);
    if (change == "area") {
        QCOMPARE(m_area->picture().image().size(),
                 fittedSize(QSize(400, 300), m_area->viewport()->size()));
    } else {
        QImage shown = m_area->picture().image();
        const QImage reference = referenceDecode(expected, denominator, false, s.grayScale);
        QCOMPARE(shown, reference);
    }
}

void TestPictureArea::otherKindsArePrefetchedAndNamed_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("kindText"); // after the name and size
    const QImage picture = quadrants(300, 200);
    QTest::newRow("PNG") << "b.png" << qtEncoded(picture, "png") << QString();
    if (canEncode(heif_compression_HEVC))
        QTest::newRow("HEIC") << "b.heic" << heifEncoded({picture}, heif_compression_HEVC)
                              << QString();
    QTest::newRow("RAW: named as a preview")
        << "b.dng" << minimalDng(qtEncoded(picture, "jpeg"), picture.size())
        << QStringLiteral(" RAW ﾌﾟﾚﾋﾞｭｰ");
}

void TestPictureArea::otherKindsArePrefetchedAndNamed() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, kindText);
    makeArea();
    QVERIFY(writeFile(path("a.jpg"), encodeJpeg(200, 100)));
    QVERIFY(writeFile(path(name), content));
    m_area->loadPicture(path("a.jpg"), {});
    m_area->prefetch({path(name)}, {});
    paint();
    QTRY_VERIFY(!m_area->isPrefetching());
    QVERIFY(m_area->isCached(path(name), {}));

    m_area->loadPicture(path(name), {});
    QTRY_COMPARE(m_area->cacheHits(), 1);
    QVERIFY(!m_area->isDecoding());
    QCOMPARE(m_area->picture().image().size(), QSize(300, 200));
    QCOMPARE(cornerColours(m_area->picture().image()), QByteArray("RGWB"));
    QLocale grouped(QLocale::C);
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);
    QCOMPARE(m_sink.panelText(StatusSink::Panel::Picture),
             name + " (" + grouped.toString(qint64(content.size())) + "byte)" + kindText);
}

void TestPictureArea::otherKindFailingToDecodeShowsTheFailedLoadText() {
    makeArea();
    const QByteArray png = qtEncoded(quadrants(300, 200), "png");
    QVERIFY(writeFile(path("cut.png"), png.left(png.size() / 2)));
    QSignalSpy errorReports(m_area.get(), &PictureArea::decodeFailed);
    m_area->loadPicture(path("cut.png"), {});
    paint();
    // Not an error report as for a damaged JPEG: the text of a file that
    // does not load, over a blank picture.
    QCOMPARE(m_sink.panelText(StatusSink::Panel::Message), statusText::cannotReadFile());
    QCOMPARE(errorReports.count(), 0);
    QVERIFY(m_area->picture().image().isNull());
    QCOMPARE(m_area->pictureView()->grab().toImage().pixel(150, 100), qRgb(255, 255, 255));
}

QTEST_MAIN(TestPictureArea)
#include "tst_PictureArea.moc"
