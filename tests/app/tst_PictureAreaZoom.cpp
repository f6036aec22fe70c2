// The picture area fitting and zooming: the point under the pointer, the zoom kept from picture to
// picture, the parts of a zoomed picture decoded, and the mouse.

#include "app/PictureArea.h"
#include "core/StatusSink.h"
#include "core/StatusTexts.h"
#include "images/PictureFit.h"
#include "images/PictureLoader.h"
#include "support/JpegFixtures.h"
#include "support/ManualClock.h"
#include "support/PictureAreaStatus.h"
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

class TestPictureAreaZoom : public PictureAreaTestBase {
    Q_OBJECT
private slots:
    void fitModeCentresAndFitsAgainOnResize();
    void zoomKeepsThePicturePointUnderThePointer_data();
    void zoomKeepsThePicturePointUnderThePointer();
    void zoomStaysOnAtTheSameRelativePoint();
    void zoomShowsThePictureStretchedUntilDecoded();
    void zoomedPartShowsThePixelsOfItsPlace_data();
    void zoomedPartShowsThePixelsOfItsPlace();
    void scrollPastTheDecodedPartAsksForAnother();
    void clicksAndDragsLeaveTheFocusAlone();
};

void TestPictureAreaZoom::fitModeCentresAndFitsAgainOnResize() {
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

void TestPictureAreaZoom::zoomKeepsThePicturePointUnderThePointer_data() {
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

void TestPictureAreaZoom::zoomKeepsThePicturePointUnderThePointer() {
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

void TestPictureAreaZoom::zoomStaysOnAtTheSameRelativePoint() {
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

void TestPictureAreaZoom::zoomShowsThePictureStretchedUntilDecoded() {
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

void TestPictureAreaZoom::zoomedPartShowsThePixelsOfItsPlace_data() {
    QTest::addColumn<int>("orientation");
    QTest::newRow("upright") << 1;
    QTest::newRow("turned a quarter") << 6;
    QTest::newRow("mirrored and turned") << 7;
}

void TestPictureAreaZoom::zoomedPartShowsThePixelsOfItsPlace() {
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

void TestPictureAreaZoom::scrollPastTheDecodedPartAsksForAnother() {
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

void TestPictureAreaZoom::clicksAndDragsLeaveTheFocusAlone() {
    QWidget window;
    auto* box = new QLineEdit(&window);
    auto* area = new PictureArea(&window);
    sendStatusTo(*area, m_sink);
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

QTEST_MAIN(TestPictureAreaZoom)
#include "tst_PictureAreaZoom.moc"
