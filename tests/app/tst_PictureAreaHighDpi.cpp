// The picture area on a screen of two device pixels a point: the whole
// program runs scaled, so it has a test executable of its own.

#include "app/PictureArea.h"
#include "images/PictureFit.h"
#include "support/JpegFixtures.h"
#include "support/PictureAreaStatus.h"
#include "support/RecordingStatusSink.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace velkar;
using namespace velkar::test;

class TestPictureAreaHighDpi : public QObject {
    Q_OBJECT
private slots:
    void fitDecodesForDevicePixels();
    void actualPixelsAreDevicePixels();

private:
    RecordingStatusSink m_sink;
};

void TestPictureAreaHighDpi::fitDecodesForDevicePixels() {
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("big.jpg")), encodeJpeg(1600, 1200)));
    PictureArea area;
    sendStatusTo(area, m_sink);
    area.resize(320, 240);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QCOMPARE(area.devicePixelRatioF(), 2.0);
    PictureSettings s;
    s.scale = FitToWindowScale;
    area.loadPicture(dir.filePath(QStringLiteral("big.jpg")), s);
    QTRY_VERIFY(!area.isDecoding());

    // Fitted to the device pixels of the area, not to its points.
    const QSize fitted = fittedSize(QSize(1600, 1200), area.viewport()->size() * 2);
    QCOMPARE(area.picture().image().size(), fitted);
    const QSize points((fitted.width() + 1) / 2, (fitted.height() + 1) / 2);
    QCOMPARE(area.pictureView()->size(), points);
    // Drawn pixel for pixel on the device: nothing enlarged afterwards.
    const QImage shown = area.pictureView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), points * 2);
    const QImage decoded = area.picture().image().convertToFormat(QImage::Format_RGB32);
    for (const QPoint p : {QPoint(0, 0), QPoint(fitted.width() / 2, fitted.height() / 3),
                           QPoint(fitted.width() - 1, fitted.height() - 1)})
        QCOMPARE(shown.pixel(p), decoded.pixel(p));
}

void TestPictureAreaHighDpi::actualPixelsAreDevicePixels() {
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("big.jpg")), encodeJpeg(1600, 1200)));
    PictureArea area;
    sendStatusTo(area, m_sink);
    area.resize(320, 240);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    PictureSettings s;
    s.scale = FitToWindowScale;
    area.loadPicture(dir.filePath(QStringLiteral("big.jpg")), s);
    area.toggleActualPixels();
    QTRY_VERIFY(!area.isDecoding());
    QTRY_VERIFY(!area.isFetchingRegion());
    QCOMPARE(area.picture().size(), QSize(1600, 1200));
    // One picture pixel a device pixel: half as many points.
    QCOMPARE(area.pictureView()->size(), QSize(800, 600));
    // The part decoded holds what the area shows, the area's device pixels.
    const QRect shown = area.shownRegion();
    QCOMPARE(shown.size(), area.viewport()->size() * 2);
    QVERIFY(area.picture().shows(shown));
    const QImage screen = area.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(screen.size(), shown.size());
    const QImage part = area.picture().image().convertToFormat(QImage::Format_RGB32);
    const QPoint origin = shown.topLeft() - area.picture().imageOrigin();
    for (const QPoint p : {QPoint(0, 0), QPoint(screen.width() / 2, screen.height() / 3),
                           QPoint(screen.width() - 1, screen.height() - 1)})
        QCOMPARE(screen.pixel(p), part.pixel(origin + p));
}

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestPictureAreaHighDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PictureAreaHighDpi.moc"
