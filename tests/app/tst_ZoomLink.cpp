// Picture areas side by side that zoom and move together: the same point of
// each picture, relative to its size, under the pointer after a zoom or a
// drag in any of them, pictures of different sizes included, seen in the
// pixels drawn; a drag with Shift moving one area alone, and the offset it
// made kept through the moves after; Ctrl+1 on every area.

#include "app/PictureArea.h"
#include "app/ZoomLink.h"
#include "images/PictureFit.h"
#include "support/JpegFixtures.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace velkar;
using namespace velkar::test;

namespace {

// Pictures whose pixels tell where they are, relative to their size: red
// grows to the right, green downwards, whatever the picture's size.
template <int Width, int Height> unsigned char whereSample(int x, int y, int channel) {
    switch (channel) {
    case 0:
        return (unsigned char)(x * 255 / (Width - 1));
    case 1:
        return (unsigned char)(y * 255 / (Height - 1));
    default:
        return 128;
    }
}

void wheel(QWidget* viewport, const QPoint& at) {
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

void drag(QWidget* viewport, const QPoint& from, const QPoint& to,
          Qt::KeyboardModifiers modifiers = {}) {
    QTest::mousePress(viewport, Qt::LeftButton, modifiers, from);
    QTest::mouseMove(viewport, (from + to) / 2);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, modifiers, to);
}

QPointF relativeAt(const PictureArea& area, const QPoint& at) {
    const QPointF p = area.picturePointAt(at);
    const QSize full = area.fullPictureSize();
    return QPointF(p.x() / full.width(), p.y() / full.height());
}

bool near(const QPointF& a, const QPointF& b, double within) {
    return qAbs(a.x() - b.x()) <= within && qAbs(a.y() - b.y()) <= within;
}

QString text(const QPointF& p) {
    return QStringLiteral("%1,%2").arg(p.x(), 0, 'f', 4).arg(p.y(), 0, 'f', 4);
}

} // namespace

class tst_ZoomLink : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Two areas of the same size, as the compare view's panes; the left
    // shows a 1600x1200 picture, the right the same scene at 1200x900.
    std::unique_ptr<PictureArea> m_left;
    std::unique_ptr<PictureArea> m_right;
    std::unique_ptr<ZoomLink> m_link;

    void settle() {
        QTRY_VERIFY(!m_left->isDecoding() && !m_right->isDecoding());
        QTRY_VERIFY(!m_left->isFetchingRegion() && !m_right->isFetchingRegion());
        QCoreApplication::processEvents();
    }

    // The colour drawn under at in area: the pixel tells which relative
    // point of its picture shows there.
    static QPointF drawnAt(PictureArea& area, const QPoint& at) {
        const QImage shot = area.viewport()->grab().toImage();
        const QRgb pixel = shot.pixel(at * shot.devicePixelRatio());
        return QPointF(qRed(pixel) / 255.0, qGreen(pixel) / 255.0);
    }

private slots:
    void init();
    void cleanup();
    void zoomShowsTheSameRelativePointInEveryArea_data();
    void zoomShowsTheSameRelativePointInEveryArea();
    void dragMovesEveryArea();
    void shiftDragMovesOneAreaAndTheOffsetStays();
    void actualPixelsInEveryArea();
};

void tst_ZoomLink::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(
        writeFile(m_dir->filePath(QStringLiteral("large.jpg")),
                  encodeJpeg(1600, 1200, 95, false, JpegKind::Colour, whereSample<1600, 1200>)));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("small.jpg")),
                      encodeJpeg(1200, 900, 95, false, JpegKind::Colour, whereSample<1200, 900>)));
    m_left = std::make_unique<PictureArea>();
    m_right = std::make_unique<PictureArea>();
    for (PictureArea* area : {m_left.get(), m_right.get()}) {
        area->resize(320, 240);
        area->show();
        QVERIFY(QTest::qWaitForWindowExposed(area));
    }
    PictureSettings s;
    s.scale = FitToWindowScale;
    m_left->loadPicture(m_dir->filePath(QStringLiteral("large.jpg")), s);
    m_right->loadPicture(m_dir->filePath(QStringLiteral("small.jpg")), s);
    settle();
    m_link = std::make_unique<ZoomLink>();
    m_link->setAreas({m_left.get(), m_right.get()});
}

void tst_ZoomLink::cleanup() {
    m_link.reset();
    m_left.reset();
    m_right.reset();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void tst_ZoomLink::zoomShowsTheSameRelativePointInEveryArea_data() {
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("inRight");
    QTest::addColumn<QPoint>("pointer");

    QTest::newRow("double-click left, off centre") << "double-click" << false << QPoint(80, 60);
    QTest::newRow("double-click right, lower right") << "double-click" << true << QPoint(250, 190);
    // Two steps of the wheel: at the first (25 %) the smaller picture is
    // smaller than the area, where no scroll can bring a point anywhere.
    QTest::newRow("Ctrl+wheel left") << "wheel" << false << QPoint(200, 70);
    QTest::newRow("Ctrl+wheel right") << "wheel" << true << QPoint(100, 150);
}

void tst_ZoomLink::zoomShowsTheSameRelativePointInEveryArea() {
    QFETCH(QString, gesture);
    QFETCH(bool, inRight);
    QFETCH(QPoint, pointer);
    PictureArea* leader = inRight ? m_right.get() : m_left.get();
    PictureArea* follower = inRight ? m_left.get() : m_right.get();
    const QPointF looked = relativeAt(*leader, pointer);

    if (gesture == QLatin1String("double-click"))
        QTest::mouseDClick(leader->viewport(), Qt::LeftButton, {}, pointer);
    else {
        wheel(leader->viewport(), pointer);
        settle();
        wheel(leader->viewport(), pointer);
    }
    settle();

    QVERIFY(leader->zoom() != 0);
    QCOMPARE(follower->zoom(), leader->zoom());
    // The leader kept its point under the pointer; the follower, whose
    // picture is of another size, shows the same relative point there.
    QVERIFY2(near(relativeAt(*leader, pointer), looked, 0.01),
             qPrintable(text(relativeAt(*leader, pointer))));
    QVERIFY2(near(relativeAt(*follower, pointer), looked, 0.01),
             qPrintable(text(relativeAt(*follower, pointer)) + " for " + text(looked)));
    // And draws it: the pixels there encode that point.
    QVERIFY2(near(drawnAt(*follower, pointer), looked, 0.03),
             qPrintable(text(drawnAt(*follower, pointer)) + " for " + text(looked)));
}

void tst_ZoomLink::dragMovesEveryArea() {
    QTest::mouseDClick(m_left->viewport(), Qt::LeftButton, {}, QPoint(160, 120));
    settle();
    const QPoint from(200, 160);
    const QPoint to(120, 90);
    const QPointF grabbed = relativeAt(*m_left, from);
    drag(m_left->viewport(), from, to);
    settle();
    // Both moved: the point grabbed followed the pointer in each.
    QVERIFY2(near(relativeAt(*m_left, to), grabbed, 0.005),
             qPrintable(text(relativeAt(*m_left, to))));
    QVERIFY2(near(relativeAt(*m_right, to), grabbed, 0.005),
             qPrintable(text(relativeAt(*m_right, to))));
    QVERIFY(near(drawnAt(*m_right, to), grabbed, 0.03));
}

void tst_ZoomLink::shiftDragMovesOneAreaAndTheOffsetStays() {
    QTest::mouseDClick(m_left->viewport(), Qt::LeftButton, {}, QPoint(160, 120));
    settle();
    const QPoint centre(160, 120);
    const QPointF rightBefore = relativeAt(*m_right, centre);

    // The left frame is lined up alone: the right one stays where it was.
    // The offset is measured where the pointer let go.
    const QPoint letGo(130, 100);
    drag(m_left->viewport(), centre, letGo, Qt::ShiftModifier);
    settle();
    QVERIFY(near(relativeAt(*m_right, centre), rightBefore, 0.0005));
    const QPointF offset = relativeAt(*m_left, letGo) - relativeAt(*m_right, letGo);
    QVERIFY(qAbs(offset.x()) > 0.01 && qAbs(offset.y()) > 0.01);
    QVERIFY2(near(m_link->offsetOf(0) - m_link->offsetOf(1), offset, 0.002),
             qPrintable(text(m_link->offsetOf(0)) + " for " + text(offset)));

    // A plain drag in the right one moves both, the left keeping its offset
    // under the pointer.
    const QPoint to(150, 120);
    drag(m_right->viewport(), QPoint(200, 150), to);
    settle();
    QVERIFY(!near(relativeAt(*m_right, centre), rightBefore, 0.01));
    const QPointF after = relativeAt(*m_left, to) - relativeAt(*m_right, to);
    QVERIFY2(near(after, offset, 0.002), qPrintable(text(after) + " for " + text(offset)));
}

void tst_ZoomLink::actualPixelsInEveryArea() {
    m_link->toggleActualPixels();
    settle();
    QCOMPARE(m_left->zoom(), 100);
    QCOMPARE(m_right->zoom(), 100);
    const QPoint centre(m_left->clientWidth() / 2, m_left->clientHeight() / 2);
    QVERIFY(near(relativeAt(*m_left, centre), QPointF(0.5, 0.5), 0.01));
    QVERIFY(near(relativeAt(*m_right, centre), QPointF(0.5, 0.5), 0.01));
    // One left zoomed by itself: the next Ctrl+1 takes both back.
    m_right->zoomTo(0, QPointF(), QPoint());
    m_link->toggleActualPixels();
    settle();
    QCOMPARE(m_left->zoom(), 0);
    QCOMPARE(m_right->zoom(), 0);
}

QTEST_MAIN(tst_ZoomLink)
#include "tst_ZoomLink.moc"
