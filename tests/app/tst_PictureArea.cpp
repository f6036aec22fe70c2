// The picture area loading pictures: the decode off the window thread, its reports and texts,
// failed and damaged files, and where a picture sits.

#include "app/PictureArea.h"
#include "core/StatusSink.h"
#include "core/StatusTexts.h"
#include "images/PictureFit.h"
#include "images/PictureLoader.h"
#include "support/JpegFixtures.h"
#include "support/ManualClock.h"
#include "support/PictureFixtures.h"
#include "support_PictureArea.h"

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

} // namespace

class TestPictureArea : public PictureAreaTestBase {
    Q_OBJECT
private slots:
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
};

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
    // The picture panel names the file from the start of the wait.
    QCOMPARE(m_sink.writes.size(), 1);
    QCOMPARE(m_sink.writes[0].panel, StatusSink::Panel::Picture);
    QCOMPARE(m_sink.writes[0].text, QStringLiteral("a.jpg"));

    paint();
    QVERIFY(!m_area->picture().needsDecoding());
    QCOMPARE(m_area->pictureView()->size(), QSize(100, 50));
    QCOMPARE(m_area->picture().image().size(), QSize(100, 50));
    QVERIFY(m_area->pictureView()->isVisible());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // A quick decoding shows no percentage; the end empties the message
    // panel, then writes the picture panel with the size.
    QCOMPARE(m_sink.writes.size(), 3);
    QCOMPARE(m_sink.writes[1].panel, StatusSink::Panel::Message);
    QCOMPARE(m_sink.writes[1].text, QString());
    QCOMPARE(m_sink.writes[2].panel, StatusSink::Panel::Picture);
    QVERIFY(m_sink.writes[2].busyCursor);
    QVERIFY(!m_sink.writes[2].pictureVisible);

    // What the view shows is the decoded picture.
    const QImage shown = m_area->pictureView()->grab().toImage();
    QCOMPARE(shown.convertToFormat(QImage::Format_RGB888),
             referenceDecode(encodeJpeg(200, 100), 2, false, false));
    QCOMPARE(m_sink.writes.size(), 3); // drawn again without decoding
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
    // Nothing of the first picture was ever reported as shown: the panel
    // named it only while it was loading, without a size.
    for (const auto& w : m_sink.writes)
        QVERIFY(!w.text.startsWith(QStringLiteral("first.jpg (")));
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

    // After a JPEG: an empty picture area; the picture panel names the file
    // that could not be read, never the one before it.
    m_area->loadPicture(path("a.jpg"), {});
    paint();
    QVERIFY(m_sink.panelText(StatusSink::Panel::Picture).startsWith(QStringLiteral("a.jpg (")));
    m_area->loadPicture(path("missing.jpg"), {});
    paint();
    QCOMPARE(m_sink.panelText(StatusSink::Panel::Message), statusText::cannotReadFile());
    QCOMPARE(m_sink.panelText(StatusSink::Panel::Picture), QStringLiteral("missing.jpg"));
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

QTEST_MAIN(TestPictureArea)
#include "tst_PictureArea.moc"
