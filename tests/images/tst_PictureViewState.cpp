// Where a picture area looks, without a widget: the mappings between the
// full-size picture, the view and the viewport on a table of zooms, screens
// and scroll positions, and the round trip a zoom around a point makes.

#include "images/DecodeLimits.h"
#include "images/PictureViewState.h"

#include <QTest>

using namespace velkar;

// Registered so that whole view states can travel in the data table's view column.
Q_DECLARE_METATYPE(velkar::PictureViewState)

class TestPictureViewState : public QObject {
    Q_OBJECT
private slots:
    void mappings_data();
    void mappings();
    void zoomKeepsThePointUnderThePointer_data();
    void zoomKeepsThePointUnderThePointer();
    void focusOnlyWhenZoomed();
};

namespace {

// Sets the six fields the mappings read and leaves the others at their defaults; zoom 0 is the
// fitted picture in the rows.
PictureViewState state(int zoom, qreal ratio, QSize picture, QSize full, QSize viewport,
                       QPoint origin) {
    PictureViewState s;
    s.zoom = zoom;
    s.deviceRatio = ratio;
    s.pictureSize = picture;
    s.fullSize = full;
    s.viewportSize = viewport;
    s.viewOrigin = origin;
    return s;
}

// Compares each axis on its own, so the tolerance bounds the larger of the two errors rather than
// the distance.
bool near(const QPointF& a, const QPointF& b, qreal tolerance) {
    return qAbs(a.x() - b.x()) <= tolerance && qAbs(a.y() - b.y()) <= tolerance;
}

} // namespace

// The expected centres are the middle of the part of the view inside the viewport, (left + right)
// / 2 rounded down, over the view size: at 200 % the visible view runs from 1000 to 1319, so the
// centre is 1159 / 3200.
void TestPictureViewState::mappings_data() {
    QTest::addColumn<PictureViewState>("view");
    QTest::addColumn<QPoint>("viewportPoint");
    QTest::addColumn<QPointF>("picturePoint"); // of the full-size picture
    QTest::addColumn<QSize>("viewSize");
    QTest::addColumn<QRect>("shownRegion");
    QTest::addColumn<QPointF>("relativeCentre");

    const QSize full(1600, 1200);
    const QSize viewport(320, 240);
    // Fitted, the 1600 pixels fill 320 points, so viewport point 160 maps to 160 × 1600 / 320 =
    // 800.
    QTest::newRow("fitted at 20 %, filling the area")
        << state(0, 1, QSize(320, 240), full, viewport, QPoint(0, 0)) << QPoint(160, 120)
        << QPointF(800, 600) << QSize(320, 240) << QRect(0, 0, 320, 240)
        << QPointF(159.0 / 320, 119.0 / 240);
    // The picture sits 80, 60 into the viewport, so 240, 180 is view point 160, 120, the far
    // corner, which maps to 1600, 1200; the shown region is the whole 160 × 120 picture.
    QTest::newRow("fitted and centred in a larger area")
        << state(0, 1, QSize(160, 120), full, viewport, QPoint(80, 60)) << QPoint(240, 180)
        << QPointF(1600, 1200) << QSize(160, 120) << QRect(0, 0, 160, 120)
        << QPointF(79.0 / 160, 59.0 / 120);
    QTest::newRow("100 %, scrolled")
        << state(100, 1, full, full, viewport, QPoint(-400, -300)) << QPoint(10, 20)
        << QPointF(410, 320) << full << QRect(400, 300, 320, 240)
        << QPointF(559.0 / 1600, 419.0 / 1200);
    QTest::newRow("25 %, decoded at a quarter")
        << state(25, 1, QSize(400, 300), full, viewport, QPoint(0, -20)) << QPoint(100, 50)
        << QPointF(400, 280) << QSize(400, 300) << QRect(0, 20, 320, 240)
        << QPointF(159.0 / 400, 139.0 / 300);
    // Twice enlarged, the view is 3200 wide: viewport 100 plus scroll 1000 is view point 1100,
    // full-size pixel 550; the 320 points show 160 pixels.
    QTest::newRow("200 %, full size enlarged twice")
        << state(200, 1, full, full, viewport, QPoint(-1000, -500)) << QPoint(100, 100)
        << QPointF(550, 300) << QSize(3200, 2400) << QRect(500, 250, 160, 120)
        << QPointF(1159.0 / 3200, 619.0 / 2400);
    // With two device pixels a point the view is 800 × 600 points; view point 100, 50 maps to 200,
    // 100, and the 320 × 240 points show 640 × 480 pixels.
    QTest::newRow("100 % on two device pixels a point")
        << state(100, 2, full, full, viewport, QPoint(-100, -50)) << QPoint(0, 0)
        << QPointF(200, 100) << QSize(800, 600) << QRect(200, 100, 640, 480)
        << QPointF(259.0 / 800, 169.0 / 600);
    QTest::newRow("scrolled to the end: the centre stays inside")
        << state(100, 1, QSize(400, 300), QSize(400, 300), viewport, QPoint(-80, -60))
        << QPoint(319, 239) << QPointF(399, 299) << QSize(400, 300) << QRect(80, 60, 320, 240)
        << QPointF(239.0 / 400, 179.0 / 300);
    // Without a picture every size is empty, the point maps to the origin and the centre falls
    // back to the middle.
    QTest::newRow("no picture yet")
        << state(100, 1, QSize(), QSize(), viewport, QPoint(0, 0)) << QPoint(10, 10)
        << QPointF(0, 0) << QSize(0, 0) << QRect() << QPointF(0.5, 0.5);
}

void TestPictureViewState::mappings() {
    QFETCH(PictureViewState, view);
    QFETCH(QPoint, viewportPoint);
    QFETCH(QPointF, picturePoint);
    QFETCH(QSize, viewSize);
    QFETCH(QRect, shownRegion);
    QFETCH(QPointF, relativeCentre);
    QCOMPARE(view.viewSize(), viewSize);
    QCOMPARE(view.picturePointAt(viewportPoint), picturePoint);
    QCOMPARE(view.shownRegion(), shownRegion);
    QCOMPARE(view.relativeCentre(), relativeCentre);
    // In every row the device area is the viewport scaled by the device ratio.
    QCOMPARE(view.deviceArea(), view.viewportSize * view.deviceRatio);
    // Back from the picture to the viewport, to the point.
    if (!viewSize.isEmpty())
        QVERIFY(near(view.viewPointOf(picturePoint) + view.viewOrigin, viewportPoint, 1e-9));
}

void TestPictureViewState::zoomKeepsThePointUnderThePointer_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPoint>("pointer");
    QTest::newRow("100 % at the centre") << 100 << 1.0 << QPoint(160, 120);
    QTest::newRow("100 % upper left") << 100 << 1.0 << QPoint(70, 50);
    QTest::newRow("200 % lower right") << 200 << 1.0 << QPoint(250, 200);
    QTest::newRow("50 %") << 50 << 1.0 << QPoint(220, 60);
    QTest::newRow("25 %") << 25 << 1.0 << QPoint(100, 150);
    QTest::newRow("100 % on two device pixels a point") << 100 << 2.0 << QPoint(200, 40);
}

// From the fitted picture to a zoom around the pointer, as the picture area
// does it: the scroll positions that bring the point back under the pointer,
// and the relative centre that the next picture keeps, agree.
void TestPictureViewState::zoomKeepsThePointUnderThePointer() {
    QFETCH(int, zoom);
    QFETCH(qreal, ratio);
    QFETCH(QPoint, pointer);
    const QSize full(1600, 1200);
    const QSize viewport(320, 240);
    // The fitted start: a decoded picture exactly the viewport in device pixels, shown from the
    // viewport's corner.
    const PictureViewState fitted =
        state(0, ratio, QSize(320, 240) * ratio, full, viewport, QPoint(0, 0));
    const QPointF looked = fitted.picturePointAt(pointer);

    PictureViewState zoomed = fitted;
    zoomed.zoom = zoom;
    zoomed.pictureSize = reducedSize(full, zoomDecodeScale(zoom));
    // The scroll that moves the looked-at point's view position under the pointer, starting from
    // no scroll; the origin is its negative.
    const QPoint scroll = zoomed.scrollBringing(zoomed.viewPointOf(looked), pointer, QPoint(0, 0));
    zoomed.viewOrigin = -scroll;
    // To the pixel of the picture a point of the view spans.
    const qreal perPoint = qreal(full.width()) / zoomed.viewSize().width();
    // A point of the view spans full width over view width picture pixels, half a pixel at 200 %
    // where the view is 3200 wide, so the point under the pointer may drift by that much.
    QVERIFY(near(zoomed.picturePointAt(pointer), looked, perPoint));
    // centreAfterZoom works from the fitted state alone; it must land within one view pixel, as a
    // fraction of the view width, of the centre the scrolled state reports.
    const QPointF centre = fitted.centreAfterZoom(zoom, looked, pointer);
    QVERIFY(near(zoomed.relativeCentre(), centre, 1.0 / zoomed.viewSize().width() + 1e-9));
}

void TestPictureViewState::focusOnlyWhenZoomed() {
    PictureViewState view =
        state(0, 2, QSize(320, 240), QSize(1600, 1200), QSize(321, 240), QPoint(0, 0));
    // At zoom 0, the fitted picture, no focus is given.
    QVERIFY(!view.focusAt(QPointF(0.5, 0.5)));
    view.zoom = 200;
    // The device pixels of the area, halved by the enlargement, rounded up.
    const auto focus = view.focusAt(QPointF(0.25, 0.75));
    QVERIFY(focus);
    // The focus keeps the relative centre it was asked for.
    QCOMPARE(focus->centre, QPointF(0.25, 0.75));
    QCOMPARE(focus->visible, QSize(321, 240));
    view.zoom = 100;
    // At 100 % the visible size is the whole 642 × 480 device area.
    QCOMPARE(view.focusAt(QPointF(0.5, 0.5))->visible, QSize(642, 480));
}

QTEST_GUILESS_MAIN(TestPictureViewState)
#include "tst_PictureViewState.moc"
