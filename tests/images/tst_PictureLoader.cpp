/*
 * Tests of PictureLoader on JPEG and bitmap files. Each test writes a file into a fresh temporary
 * directory, loads it with chosen PictureSettings, and checks the Picture the loader then holds:
 * its kind, its size before and after decoding, and its image. A JPEG gets its size at load and is
 * decoded later through a JpegProgress driven by the manual clock, while a bitmap is ready as soon
 * as it is loaded. What a failed load leaves depends on what was loaded before it. Other tests
 * cover the scale chosen from the file's size, decoding once per setting, and decoding only the
 * region around a focus.
 */
#include "images/JpegProgress.h"
#include "images/PictureLoader.h"
#include "support/JpegFixtures.h"
#include "support/ManualClock.h"
#include "support/QuickTimeFixtures.h"
#include "support/Unprivileged.h"
#include "util/Errors.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

using namespace velkar;
using namespace velkar::test;

namespace {

// Compares every pixel with opaque white, so an image of no pixels counts as white.
bool allWhite(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

// Red follows x and blue follows y, with green fixed at 200, so no two nearby pixels match and a
// mirrored or shifted copy fails a comparison. At (40, 0), for example, red is 280 % 256 = 24.
QImage colourBitmap(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, 200, y * 5 % 256));
    return image;
}

} // namespace

// Every test function gets its own temporary directory from init(). The clock is shared by the
// JpegProgress objects the tests create.
class TestPictureLoader : public QObject {
    Q_OBJECT
private slots:
    void init();

    void jpegTakesItsSizeBeforeDecoding();
    void motionPhotoShowsItsStill();
    void autoScaleFollowsFileSize_data();
    void autoScaleFollowsFileSize();
    void bitmapIgnoresJpegSettings();
    void failedLoads_data();
    void failedLoads();
    void failureAfterBitmapKeepsAWhiteArea();
    void failureAfterJpegLeavesNothing();
    void decodedOncePerSetting();
    void unreadableFileWithAutoScaleFailsToLoad();
    void focusDecodesOnlyTheRegionAroundIt_data();
    void focusDecodesOnlyTheRegionAroundIt();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
    test::ManualClock m_clock;
};

// QTest runs this before each test function. Resetting the pointer deletes the previous directory
// and its files, so no test sees another test's files.
void TestPictureLoader::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Scale 2 divides each side by four: 300 >> 2 = 75 and 200 >> 2 = 50. The image stays null until
// decode() runs, and grayScale makes it Grayscale8.
void TestPictureLoader::jpegTakesItsSizeBeforeDecoding() {
    QVERIFY(writeFile(path("a.JpEg"), encodeJpeg(300, 200)));
    PictureLoader loader;
    PictureSettings s;
    s.scale = 2;
    s.grayScale = true;
    QVERIFY(loader.loadPicture(path("a.JpEg"), s));
    const Picture& picture = loader.picture();
    QCOMPARE(picture.kind(), Picture::Kind::Jpeg);
    QCOMPARE(picture.size(), QSize(75, 50));
    QVERIFY(picture.needsDecoding());
    QVERIFY(picture.image().isNull());

    JpegProgress progress(m_clock, {});
    QVERIFY(loader.picture().decode(progress).ok);
    QCOMPARE(picture.image().size(), QSize(75, 50));
    QCOMPARE(picture.image().format(), QImage::Format_Grayscale8);
}

// A motion photo keeps its video inside the JPEG, after the picture's end:
// one file, shown as the picture it begins with.
void TestPictureLoader::motionPhotoShowsItsStill() {
    const QByteArray still = encodeJpeg(120, 80);
    // The movie is appended after the still's bytes, so the first file is the plain JPEG followed
    // by a video.
    const QByteArray video = test::quickTimeMovie(test::durationBox("mvhd", 0, 1000, 3000), 4096);
    QVERIFY(writeFile(path("PXL_1.MP.jpg"), still + video));
    QVERIFY(writeFile(path("plain.jpg"), still));
    PictureSettings s;
    // Auto scale picks the scale from the file's size, and the video makes one file larger.
    // Turning it off keeps both files at the same scale, so their images can be compared.
    s.autoScale = false;
    QImage shown[2];
    for (int i = 0; i < 2; ++i) {
        PictureLoader loader;
        QVERIFY(loader.loadPicture(path(i == 0 ? "PXL_1.MP.jpg" : "plain.jpg"), s));
        QCOMPARE(loader.picture().kind(), Picture::Kind::Jpeg);
        JpegProgress progress(m_clock, {});
        QVERIFY(loader.picture().decode(progress).ok);
        shown[i] = loader.picture().image();
    }
    QCOMPARE(shown[0].size(), QSize(120, 80));
    QCOMPARE(shown[0], shown[1]);
}

void TestPictureLoader::autoScaleFollowsFileSize_data() {
    // With autoScale on, fixedScale is ignored. The rows place the thresholds: 40960 bytes still
    // gives scale 0, one byte more gives 1, and 5242881 bytes gives 3.
    QTest::addColumn<qint64>("fileSize"); // -1: no file
    QTest::addColumn<int>("fixedScale");
    QTest::addColumn<bool>("autoScale");
    QTest::addColumn<int>("scale");
    QTest::newRow("40960 bytes") << qint64(40960) << 3 << true << 0;
    QTest::newRow("40961 bytes") << qint64(40961) << 3 << true << 1;
    QTest::newRow("5242881 bytes") << qint64(5242881) << 0 << true << 3;
    QTest::newRow("off: fixed scale whatever the size") << qint64(5242881) << 1 << false << 1;
}

void TestPictureLoader::autoScaleFollowsFileSize() {
    QFETCH(qint64, fileSize);
    QFETCH(int, fixedScale);
    QFETCH(bool, autoScale);
    QFETCH(int, scale);
    QVERIFY(writeFile(path("p.jpg"), paddedTo(encodeJpeg(160, 120), fileSize)));
    PictureLoader loader;
    PictureSettings s;
    s.scale = quint8(fixedScale);
    s.autoScale = autoScale;
    QVERIFY(loader.loadPicture(path("p.jpg"), s));
    QCOMPARE(int(loader.picture().jpegSettings().scale), scale);
    // The picture is the 160 x 120 JPEG shifted by the scale, e.g. 20 x 15 at scale 3.
    QCOMPARE(loader.picture().size(), QSize(160 >> scale, 120 >> scale));
}

void TestPictureLoader::bitmapIgnoresJpegSettings() {
    const QImage bitmap = colourBitmap(40, 30);
    QVERIFY(bitmap.save(path("b.bmp"), "BMP"));
    PictureLoader loader;
    // Every setting that would change a JPEG is set here, yet the bitmap keeps its own 40 x 30
    // size and is ready without decoding.
    PictureSettings s;
    s.scale = 3;
    s.autoScale = true;
    s.scaleByte1 = s.scaleByte2 = s.scaleByte3 = 0;
    s.speed = true;
    s.grayScale = true;
    QVERIFY(loader.loadPicture(path("b.bmp"), s));
    const Picture& picture = loader.picture();
    QCOMPARE(picture.kind(), Picture::Kind::Bitmap);
    QCOMPARE(picture.size(), QSize(40, 30));
    QVERIFY(!picture.needsDecoding());
    // The loaded image's format may differ from the saved one, so it is converted before
    // comparing.
    QCOMPARE(picture.image().convertToFormat(QImage::Format_RGB32), bitmap);
}

void TestPictureLoader::failedLoads_data() {
    QTest::addColumn<QString>("name");
    // A null array writes no file. QByteArray("") is empty but not null, so the "empty JPEG" row
    // writes a file of zero bytes.
    QTest::addColumn<QByteArray>("content"); // null: no file
    const QByteArray jpeg = encodeJpeg(64, 48);
    QByteArray bmp;
    {
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        colourBitmap(8, 8).save(&buffer, "BMP");
    }
    QTest::newRow("missing file") << "none.jpg" << QByteArray();
    // The extension and the content must agree, so a mismatch either way fails.
    QTest::newRow("JPEG data named .BMP") << "x.BMP" << jpeg;
    QTest::newRow("bitmap named .jpg") << "x.jpg" << bmp;
    QTest::newRow("unknown extension") << "x.kvx" << bmp;
    QTest::newRow("no extension") << "x" << bmp;
    QTest::newRow("empty JPEG") << "x.jpg" << QByteArray("");
    QTest::newRow("header cut short") << "x.jpg" << jpeg.left(120);
    // The header announces 60000 x 60000, and the load is refused from that announcement alone.
    QTest::newRow("decompression bomb") << "x.jpg" << withAnnouncedSize(jpeg, 60000, 60000);
}

void TestPictureLoader::failedLoads() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    if (!content.isNull())
        QVERIFY(writeFile(path(name), content));
    PictureLoader loader;
    PictureSettings s;
    s.autoScale = true; // a missing file has size 0 and is tried at full size
    QVERIFY(!loader.loadPicture(path(name), s));
    // Even a failed load records the file's name, and leaves an empty Bitmap picture.
    QCOMPARE(loader.pictureFileName(), path(name));
    QCOMPARE(loader.picture().kind(), Picture::Kind::Bitmap);
    QCOMPARE(loader.picture().size(), QSize(0, 0));
}

void TestPictureLoader::failureAfterBitmapKeepsAWhiteArea() {
    QVERIFY(colourBitmap(40, 30).save(path("b.bmp"), "BMP"));
    PictureLoader loader;
    QVERIFY(loader.loadPicture(path("b.bmp"), {}));
    // From here on, any warning at all fails the test, so the failed load must pass without one.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QVERIFY(!loader.loadPicture(path("gone.bmp"), {}));
    QCOMPARE(loader.picture().kind(), Picture::Kind::Bitmap);
    // After a bitmap, the failed load keeps the previous size and fills that area white.
    QCOMPARE(loader.picture().size(), QSize(40, 30));
    QCOMPARE(loader.picture().image().size(), QSize(40, 30));
    QVERIFY(allWhite(loader.picture().image()));
}

// After a decoded JPEG, a failed load drops the image and the encoded bytes, leaving a bitmap of 0
// x 0.
void TestPictureLoader::failureAfterJpegLeavesNothing() {
    QVERIFY(writeFile(path("a.jpg"), encodeJpeg(64, 48)));
    PictureLoader loader;
    QVERIFY(loader.loadPicture(path("a.jpg"), {}));
    JpegProgress progress(m_clock, {});
    QVERIFY(loader.picture().decode(progress).ok);
    QVERIFY(!loader.loadPicture(path("gone.jpg"), {}));
    QCOMPARE(loader.picture().kind(), Picture::Kind::Bitmap);
    QCOMPARE(loader.picture().size(), QSize(0, 0));
    QVERIFY(loader.picture().image().isNull());
    QVERIFY(loader.picture().encodedData().isEmpty());
}

void TestPictureLoader::decodedOncePerSetting() {
    QVERIFY(writeFile(path("a.jpg"), encodeJpeg(64, 48)));
    PictureLoader loader;
    QVERIFY(loader.loadPicture(path("a.jpg"), {}));
    int starts = 0;
    // Each Starting stage marks one decoding, so the count shows how many decodings ran.
    JpegProgress progress(m_clock, [&](ProgressStage stage, int) {
        if (stage == ProgressStage::Starting)
            ++starts;
    });
    Picture& picture = loader.picture();
    QVERIFY(picture.decode(progress).ok);
    QVERIFY(picture.decode(progress).ok); // a redraw: no second decoding
    QCOMPARE(starts, 1);

    JpegSettings same = picture.jpegSettings();
    // Settings equal to the current ones keep the decoded image.
    picture.setJpegSettings(same);
    QVERIFY(!picture.needsDecoding());

    JpegSettings half = same;
    // Scale 1 halves each side, 64 x 48 to 32 x 24. The size changes at once, and the old image is
    // dropped until the next decode().
    half.scale = 1;
    picture.setJpegSettings(half);
    QVERIFY(picture.needsDecoding());
    QVERIFY(picture.image().isNull());
    QCOMPARE(picture.size(), QSize(32, 24));
    QVERIFY(picture.decode(progress).ok);
    QCOMPARE(starts, 2);
    QCOMPARE(picture.image().size(), QSize(32, 24));
}

void TestPictureLoader::unreadableFileWithAutoScaleFailsToLoad() {
    const Unprivileged user(m_dir->path());
    // The test is skipped when it cannot run as a user that file permissions bind.
    if (!user.ok())
        QSKIP(qPrintable(user.why()));
    QVERIFY(writeFile(path("a.jpg"), encodeJpeg(64, 48)));
    QVERIFY(writeFile(path("locked.jpg"), encodeJpeg(32, 32)));
    QFile::setPermissions(path("locked.jpg"), QFileDevice::Permissions());
    // If the file still opens with every permission removed, this user is not kept out, and the
    // test cannot show the failure.
    if (QFile(path("locked.jpg")).open(QIODevice::ReadOnly))
        QSKIP("permissions do not keep this user out");

    PictureLoader loader;
    PictureSettings s;
    s.autoScale = true;
    QVERIFY(loader.loadPicture(path("a.jpg"), s));
    // The size comes from the worker's look at the file, which needs no right
    // to read it; the read then fails like that of any file that cannot be
    // read, with the failed load's blank picture, instead of an error box.
    QVERIFY(!loader.loadPicture(path("locked.jpg"), s));
    QCOMPARE(loader.pictureFileName(), path("locked.jpg"));
    QCOMPARE(loader.picture().kind(), Picture::Kind::Bitmap);
    QCOMPARE(loader.picture().size(), QSize(0, 0));
}

void TestPictureLoader::focusDecodesOnlyTheRegionAroundIt_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QPointF>("centre");

    // All eight EXIF orientations are tried off centre. Two more rows try half size, and
    // orientation 6 with the focus near a corner.
    for (int orientation = 1; orientation <= 8; ++orientation)
        QTest::addRow("orientation %d", orientation) << orientation << 0 << QPointF(0.4, 0.6);
    QTest::newRow("half size") << 1 << 1 << QPointF(0.5, 0.5);
    QTest::newRow("turned, at the corner") << 6 << 0 << QPointF(0.95, 0.02);
}

void TestPictureLoader::focusDecodesOnlyTheRegionAroundIt() {
    QFETCH(int, orientation);
    QFETCH(int, scale);
    QFETCH(QPointF, centre);

    QVERIFY(writeFile(path("a.jpg"), withExifOrientation(encodeJpeg(700, 520, 90, false,
                                                                    JpegKind::Colour, photoSample),
                                                         orientation)));
    PictureSettings settings;
    settings.scale = quint8(scale);
    JpegProgress progress(m_clock, [](ProgressStage, int) {});

    // Decoded whole and upright, this picture is the reference that the region's pixels are
    // compared against.
    PictureLoader whole;
    QVERIFY(whole.loadPicture(path("a.jpg"), settings));
    QVERIFY(whole.picture().decode(progress).ok);
    const QImage upright = whole.picture().image();

    // A view of 60 x 40 pixels: the region is that and the margin.
    const RegionFocus focus{centre, QSize(60, 40)};
    PictureLoader loader;
    QVERIFY(loader.loadPicture(path("a.jpg"), settings, QSize(), focus));
    Picture& picture = loader.picture();
    // With a focus, the size is still the whole upright picture's. The region comes from the same
    // two helper functions the test calls, and must be smaller than the picture in at least one
    // direction.
    QCOMPARE(picture.size(), upright.size());
    const QRect visible = visibleRegion(picture.size(), focus);
    const QRect region = regionToDecode(visible, picture.size());
    QCOMPARE(picture.region(), region);
    QVERIFY(region.width() < upright.width() || region.height() < upright.height());
    // Before decoding, nothing is shown, not even the visible part.
    QVERIFY(!picture.shows(visible));
    QVERIFY(picture.decode(progress).ok);
    QVERIFY(picture.shows(visible));
    // The image holds only the region, placed at the region's top left in picture coordinates.
    QCOMPARE(picture.imageOrigin(), region.topLeft());
    // The same pixels as the whole picture turned upright has there, made
    // ready for the screen.
    QCOMPARE(picture.image().format(), QImage::Format_RGB32);
    QCOMPARE(picture.image(), upright.copy(region).convertToFormat(QImage::Format_RGB32));

    // A region inside the decoded one keeps it; one beyond it decodes anew.
    picture.setRegion(visible);
    // The visible rectangle lies within the decoded region, so setting it keeps the image.
    QVERIFY(!picture.needsDecoding());
    const QRect beyond(QPoint(0, 0), QSize(40, 40));
    // A 40 x 40 square at the origin is tried only when the decoded region does not already
    // contain it; otherwise there is nothing new to decode.
    if (!region.contains(beyond)) {
        picture.setRegion(beyond);
        QVERIFY(picture.needsDecoding());
        QVERIFY(picture.decode(progress).ok);
        QCOMPARE(picture.image(), upright.copy(beyond).convertToFormat(QImage::Format_RGB32));
    }
}

QTEST_GUILESS_MAIN(TestPictureLoader)
#include "tst_PictureLoader.moc"
