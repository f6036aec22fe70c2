/*
 * Checks fitting a picture into a display area. fittedSize() shrinks to fit without enlarging.
 * fitScaleEighths() picks the libjpeg decode scale in eighths whose output covers the fitted size.
 * fitPercent() gives the fitted side as a rounded percentage of the full side. Further tests cover
 * the wheel zoom sequence with the chosen scale as a stop, loading through PictureLoader (a JPEG
 * is decoded at the chosen eighths and reduced, a bitmap goes through Qt), when a new fit area
 * needs a fresh decode, and which region of a large picture to decode around the visible part.
 */
#include "images/JpegProgress.h"
#include "images/PictureFit.h"
#include "images/PictureLoader.h"
#include "support/JpegFixtures.h"
#include "support/ManualClock.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velkar;
using namespace velkar::test;

class TestPictureFit : public QObject {
    Q_OBJECT
private slots:
    void init();
    void fittedSizeAndScale_data();
    void fittedSizeAndScale();
    void wheelStepsThroughTheZoomsAndTheChosenScale_data();
    void wheelStepsThroughTheZoomsAndTheChosenScale();
    void jpegIsDecodedAtTheChosenScaleAndReduced();
    void bitmapFitsThroughQt();
    void refitDecodesAgainOnlyWhenTooSmall();
    void automaticScaleWinsOverFit();
    void regionAroundWhereTheAreaLooks_data();
    void regionAroundWhereTheAreaLooks();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
    // One ManualClock serves every test; it only feeds the JpegProgress objects, whose reports are
    // not examined here.
    test::ManualClock m_clock;
};

void TestPictureFit::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestPictureFit::fittedSizeAndScale_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSize>("fitted");
    QTest::addColumn<int>("eighths");
    QTest::addColumn<int>("percent");
    // The height limits: 800/4000 = 0.2 gives 1200x800. One eighth yields 750x500, too small; two
    // eighths yield 1500x1000.
    QTest::newRow("24 MP landscape in 1280x800")
        << QSize(6000, 4000) << QSize(1280, 800) << QSize(1200, 800) << 2 << 20;
    QTest::newRow("24 MP portrait in 1280x800")
        << QSize(4000, 6000) << QSize(1280, 800) << QSize(533, 800) << 2 << 13;
    // 1024/6000 of 4000 is 682.67, and the fitted side is cut down to 682 rather than rounded.
    QTest::newRow("24 MP in 1024x768")
        << QSize(6000, 4000) << QSize(1024, 768) << QSize(1024, 682) << 2 << 17;
    QTest::newRow("24 MP in a small window: an eighth")
        << QSize(6000, 4000) << QSize(425, 200) << QSize(300, 200) << 1 << 5;
    QTest::newRow("12 MP in 1920x1080: three eighths")
        << QSize(4000, 3000) << QSize(1920, 1080) << QSize(1440, 1080) << 3 << 36;
    QTest::newRow("just above the half: five eighths")
        << QSize(1600, 1200) << QSize(900, 1000) << QSize(900, 675) << 5 << 56;
    QTest::newRow("exactly the half")
        << QSize(1600, 1200) << QSize(800, 600) << QSize(800, 600) << 4 << 50;
    // 876 of 1001 is 87.51 percent, rounded to 88. At 7 eighths, (1001*7+7)/8 = 876 just covers; 6
    // eighths give only 751.
    QTest::newRow("rounding up: 7/8 of 1001 is 876")
        << QSize(1001, 1001) << QSize(876, 876) << QSize(876, 876) << 7 << 88;
    // The fitted height 799.2 truncates to 799. Seven eighths give 875, short of 999, so all 8 are
    // needed; 99.9 percent rounds to 100.
    QTest::newRow("one pixel too large: full size")
        << QSize(1000, 800) << QSize(999, 2000) << QSize(999, 799) << 8 << 100;
    QTest::newRow("smaller than the area: never enlarged")
        << QSize(640, 480) << QSize(1280, 800) << QSize(640, 480) << 8 << 100;
    QTest::newRow("exactly the area")
        << QSize(1280, 800) << QSize(1280, 800) << QSize(1280, 800) << 8 << 100;
    // Scaling 2 pixels by 0.01 would give 0; the row expects a side of at least one pixel.
    QTest::newRow("a thin strip keeps a pixel")
        << QSize(10000, 2) << QSize(100, 100) << QSize(100, 1) << 1 << 1;
    // The long side alone would take an eighth; the decode must cover the
    // fitted width and height both, or the picture would be enlarged.
    QTest::newRow("panorama in a phone-shaped area")
        << QSize(5560, 225) << QSize(740, 1334) << QSize(740, 29) << 2 << 13;
    // Here the height sets the ratio, 1334/5560. Two eighths give 57x1390, which covers 53x1334.
    QTest::newRow("tall strip in a phone-shaped area")
        << QSize(225, 5560) << QSize(740, 1334) << QSize(53, 1334) << 2 << 24;
}

void TestPictureFit::fittedSizeAndScale() {
    QFETCH(QSize, picture);
    QFETCH(QSize, area);
    QFETCH(QSize, fitted);
    QFETCH(int, eighths);
    QFETCH(int, percent);
    const QSize got = fittedSize(picture, area);
    QCOMPARE(got, fitted);
    QVERIFY(got.width() <= picture.width() && got.height() <= picture.height());
    QCOMPARE(fitScaleEighths(picture, got), eighths);
    // libjpeg's output at the chosen scale covers the fitted size, and at one
    // eighth less it would not.
    auto side = [](int s, int m) { return (s * m + 7) / 8; };
    QVERIFY(side(picture.width(), eighths) >= got.width());
    QVERIFY(side(picture.height(), eighths) >= got.height());
    // This check applies only above one eighth, since there is no smaller scale to compare
    // against.
    if (eighths > 1)
        QVERIFY(side(picture.width(), eighths - 1) < got.width() ||
                side(picture.height(), eighths - 1) < got.height());
    QCOMPARE(fitPercent(picture, got), percent);
}

void TestPictureFit::wheelStepsThroughTheZoomsAndTheChosenScale_data() {
    QTest::addColumn<int>("chosenPercent");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("zoomIn");
    QTest::addColumn<int>("expected");
    // 0 is the chosen scale.
    QTest::newRow("fit 37%, in") << 37 << 0 << true << 50;
    QTest::newRow("fit 37%, out") << 37 << 0 << false << 25;
    QTest::newRow("back to fit 37% from 50%") << 37 << 50 << false << 0;
    QTest::newRow("back to fit 37% from 25%") << 37 << 25 << true << 0;
    // Nothing lies below 12 percent, so zooming out from the chosen scale stays on it.
    QTest::newRow("fit 12%, out stays") << 12 << 0 << false << 0;
    QTest::newRow("25% below fit 12%") << 12 << 25 << false << 0;
    QTest::newRow("200% is the last") << 37 << 200 << true << 200;
    QTest::newRow("100% to 200%") << 37 << 100 << true << 200;
    // When the chosen percent equals a stop, 0 takes that stop's place. So zooming in from 0 goes
    // straight to 200, and zooming out from 200 lands on 0, not 100.
    QTest::newRow("full size stands for 100%, in") << 100 << 0 << true << 200;
    QTest::newRow("full size stands for 100%, out") << 100 << 200 << false << 0;
    // If the view already sits on the stop 100 itself, zooming out goes to 50 as usual.
    QTest::newRow("toggled 100% of a full-size choice") << 100 << 100 << false << 50;
    QTest::newRow("half size stands for 50%") << 50 << 25 << true << 0;
}

void TestPictureFit::wheelStepsThroughTheZoomsAndTheChosenScale() {
    QFETCH(int, chosenPercent);
    QFETCH(int, current);
    QFETCH(bool, zoomIn);
    QFETCH(int, expected);
    QCOMPARE(nextZoom(current, chosenPercent, zoomIn), expected);
}

void TestPictureFit::jpegIsDecodedAtTheChosenScaleAndReduced() {
    const QByteArray jpeg = encodeJpeg(1600, 1200);
    QVERIFY(writeFile(path("a.jpg"), jpeg));
    PictureLoader loader;
    PictureSettings s;
    s.scale = FitToWindowScale;
    QVERIFY(loader.loadPicture(path("a.jpg"), s, QSize(500, 500)));
    Picture& picture = loader.picture();
    QVERIFY(picture.isFitted());
    QCOMPARE(picture.size(), QSize(500, 375));
    QCOMPARE(picture.fullSize(), QSize(1600, 1200));
    QCOMPARE(picture.jpegSettings().scaleEighths, quint8(3)); // 600x450 covers 500x375
    JpegProgress progress(m_clock, {});
    // decode() turns the 600x450 output into pixels at the fitted 500x375.
    QVERIFY(picture.decode(progress).ok);
    QCOMPARE(picture.image().size(), QSize(500, 375));
    // The same picture as libjpeg's half size reduced alike, within the
    // difference the two scales make.
    const QImage expected = referenceDecode(jpeg, 2, false, false)
                                .scaled(500, 375, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_RGB32);
    const QImage shown = picture.image().convertToFormat(QImage::Format_RGB32);
    qint64 difference = 0;
    // Green is compared on a grid every 7 pixels, which gives 72 columns by 54 rows. That product
    // turns the sum into a mean difference per sample, and the mean must stay under 12.
    for (int y = 0; y < 375; y += 7)
        for (int x = 0; x < 500; x += 7)
            difference += qAbs(qGreen(shown.pixel(x, y)) - qGreen(expected.pixel(x, y)));
    QVERIFY2(difference / (72 * 54) < 12, qPrintable(QString::number(difference / (72 * 54))));
    // 500 of 1600 is 31.25 percent, rounded to 31.
    QCOMPARE(picture.fitPercent(), 31);
}

void TestPictureFit::bitmapFitsThroughQt() {
    QImage image(800, 400, QImage::Format_RGB32);
    image.fill(qRgb(10, 120, 200));
    QVERIFY(image.save(path("b.bmp"), "BMP"));
    PictureLoader loader;
    PictureSettings s;
    s.scale = FitToWindowScale;
    QVERIFY(loader.loadPicture(path("b.bmp"), s, QSize(300, 300)));
    // 800x400 in 300x300 is scaled by 0.375 to 300x150. The uniform fill lets the middle pixel
    // keep its exact colour after scaling.
    QCOMPARE(loader.picture().size(), QSize(300, 150));
    QCOMPARE(loader.picture().image().size(), QSize(300, 150));
    QCOMPARE(loader.picture().image().pixel(150, 75), qRgb(10, 120, 200));

    // A small bitmap is shown at its own size.
    QVERIFY(loader.loadPicture(path("b.bmp"), s, QSize(2000, 2000)));
    QCOMPARE(loader.picture().image().size(), QSize(800, 400));
    QCOMPARE(loader.picture().fitPercent(), 100);
}

void TestPictureFit::refitDecodesAgainOnlyWhenTooSmall() {
    QVERIFY(writeFile(path("a.jpg"), encodeJpeg(1600, 1200)));
    PictureLoader loader;
    PictureSettings s;
    s.scale = FitToWindowScale;
    // 1600x1200 in 800x600 is exactly half, so four eighths decode straight to 800x600.
    QVERIFY(loader.loadPicture(path("a.jpg"), s, QSize(800, 600)));
    Picture& picture = loader.picture();
    JpegProgress progress(m_clock, {});
    QVERIFY(picture.decode(progress).ok);
    QCOMPARE(picture.image().size(), QSize(800, 600));

    // Smaller: reduced from what was decoded.
    picture.setFitArea(QSize(400, 400));
    QVERIFY(!picture.needsDecoding());
    QCOMPARE(picture.size(), QSize(400, 300));
    QCOMPARE(picture.image().size(), QSize(400, 300));

    // Back up to the decoded size: still no decode.
    picture.setFitArea(QSize(800, 700));
    QVERIFY(!picture.needsDecoding());
    QCOMPARE(picture.image().size(), QSize(800, 600));

    // Larger than what was decoded: decoded again at a larger scale.
    picture.setFitArea(QSize(1200, 1000));
    // 1200x1000 fits at 0.75, giving 1200x900, which is beyond the 800x600 held. Six eighths give
    // exactly 1200x900.
    QVERIFY(picture.needsDecoding());
    QCOMPARE(picture.jpegSettings().scaleEighths, quint8(6));
    QVERIFY(picture.decode(progress).ok);
    QCOMPARE(picture.image().size(), QSize(1200, 900));
}

void TestPictureFit::automaticScaleWinsOverFit() {
    const QByteArray jpeg = encodeJpeg(1600, 1200);
    QVERIFY(writeFile(path("a.jpg"), jpeg));
    PictureLoader loader;
    PictureSettings s;
    s.scale = FitToWindowScale;
    s.autoScale = true;
    // With automatic scale on, the fit area is ignored, and the size comes from a shift derived
    // from the file's byte size.
    QVERIFY(loader.loadPicture(path("a.jpg"), s, QSize(200, 200)));
    QVERIFY(!loader.picture().isFitted());
    const int shift = s.scaleForSize(qint32(jpeg.size()));
    QVERIFY(shift > 0);
    QCOMPARE(loader.picture().size(), QSize(1600 >> shift, 1200 >> shift));
}

void TestPictureFit::regionAroundWhereTheAreaLooks_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<QSize>("visible");
    QTest::addColumn<QRect>("shown");
    QTest::addColumn<QRect>("decoded");

    const QSize photo(6000, 4000);
    const int m = RegionMargin;
    // A centre of (0.5, 0.5) on 6000x4000 is (3000, 2000). Taking away half of 1280x800 gives the
    // corner (2360, 1600), and the decode region adds the margin on all four sides.
    QTest::newRow("middle") << photo << QPointF(0.5, 0.5) << QSize(1280, 800)
                            << QRect(2360, 1600, 1280, 800)
                            << QRect(2360 - m, 1600 - m, 1280 + 2 * m, 800 + 2 * m);
    // As the scroll bars stop at the edges, so does the part shown; the
    // margin does not reach past the picture.
    QTest::newRow("top left corner") << photo << QPointF(0, 0) << QSize(1280, 800)
                                     << QRect(0, 0, 1280, 800) << QRect(0, 0, 1280 + m, 800 + m);
    // A centre of (1, 1) would put the view past the edge, so it is held at 6000-1280 = 4720 and
    // 4000-800 = 3200. The margin then grows only up and left.
    QTest::newRow("bottom right corner")
        << photo << QPointF(1, 1) << QSize(1280, 800) << QRect(4720, 3200, 1280, 800)
        << QRect(4720 - m, 3200 - m, 1280 + m, 800 + m);
    // A strip narrower than the area: all of its width.
    QTest::newRow("narrow strip") << QSize(600, 4000) << QPointF(0.5, 0.25) << QSize(1280, 800)
                                  << QRect(0, 600, 600, 800) << QRect(0, 600 - m, 600, 800 + 2 * m);
    // An empty visible size gives empty rectangles for both the shown part and the decoded part.
    QTest::newRow("no area") << photo << QPointF(0.5, 0.5) << QSize() << QRect() << QRect();
}

void TestPictureFit::regionAroundWhereTheAreaLooks() {
    QFETCH(QSize, picture);
    QFETCH(QPointF, centre);
    QFETCH(QSize, visible);
    QFETCH(QRect, shown);
    QFETCH(QRect, decoded);

    // visibleRegion takes the centre as fractions of the picture plus the view size, and returns
    // the shown rectangle in picture pixels. regionToDecode widens that rectangle by the margin,
    // clipped to the picture.
    const QRect got = visibleRegion(picture, {centre, visible});
    QCOMPARE(got, shown);
    QCOMPARE(regionToDecode(got, picture), decoded);
}

QTEST_GUILESS_MAIN(TestPictureFit)
#include "tst_PictureFit.moc"
