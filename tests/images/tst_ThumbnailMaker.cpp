/*
 * Tests ThumbnailMaker: how it picks a JPEG reduction scale in eighths, how it turns reduced
 * decodes upright by their EXIF orientation, when it takes an embedded EXIF thumbnail, how it
 * loads other formats, and that unreadable files give a null image. Each test writes fixture bytes
 * into a temporary directory that init() makes fresh before every test function. It then checks
 * the returned MadeThumbnail's size, the colours at chosen pixels, and fromExif. Distinct colours
 * show which source or orientation a pixel came from.
 */
#include "images/ThumbnailMaker.h"
#include "support/ExifThumbnailFixture.h"
#include "support/JpegFixtures.h"
#include "support/PictureFixtures.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velkar;
using namespace velkar::test;

namespace {

QByteArray solidJpeg(int width, int height, QRgb colour) {
    // The callback returns component c (0 red, 1 green, otherwise blue) of colour for every pixel,
    // so the picture is one flat colour.
    return encodeJpeg(width, height, 90, false, JpegKind::Colour, [colour](int, int, int c) {
        return uchar(c == 0 ? qRed(colour) : c == 1 ? qGreen(colour) : qBlue(colour));
    });
}

// A tolerance of 24 per channel absorbs JPEG and scaling drift: Blue (20,40,220) read back as
// (26,44,205) still matches.
bool near(const QColor& a, QRgb b) {
    return qAbs(a.red() - qRed(b)) < 24 && qAbs(a.green() - qGreen(b)) < 24 &&
           qAbs(a.blue() - qBlue(b)) < 24;
}

const QRgb Blue = qRgb(20, 40, 220);
const QRgb Green = qRgb(30, 200, 60);

} // namespace

class TestThumbnailMaker : public QObject {
    Q_OBJECT
private slots:
    void init();
    void scaleIsTheSmallestEighthThatKeepsTheEdge_data();
    void scaleIsTheSmallestEighthThatKeepsTheEdge();
    void reducedDecodeIsUprightAndFitsTheEdge_data();
    void reducedDecodeIsUprightAndFitsTheEdge();
    void exifThumbnailIsTakenOnlyWhenLargeEnough_data();
    void exifThumbnailIsTakenOnlyWhenLargeEnough();
    void otherKindsLoadAsTheMainViewLoadsThem();
    void unreadableFilesGiveNoThumbnail_data();
    void unreadableFilesGiveNoThumbnail();

private:
    // Returns an empty path when writing fails, so the failure surfaces as a missing or null
    // thumbnail in the test.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir->filePath(name);
        return writeFile(path, bytes) ? path : QString();
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs before each test function, so every test starts in an empty directory. Replacing the
// unique_ptr destroys the previous QTemporaryDir, which removes its directory.
void TestThumbnailMaker::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestThumbnailMaker::scaleIsTheSmallestEighthThatKeepsTheEdge_data() {
    QTest::addColumn<int>("longSide");
    QTest::addColumn<int>("edge");
    QTest::addColumn<int>("eighths");
    // The expected value is the smallest n in 1..8 for which longSide * n / 8 still reaches edge.
    // 1024/8 = 128 is exactly enough, but 1016/8 = 127 is not, so 2/8 is needed. For 640 with edge
    // 256, 2/8 gives 160 and 3/8 gives 240, both short, so the answer is 4. A picture smaller than
    // the edge stays at 8/8.
    QTest::newRow("24 MP photo") << 6000 << 128 << 1;
    QTest::newRow("exactly 8 x edge") << 1024 << 128 << 1;
    QTest::newRow("just under 8 x edge") << 1016 << 128 << 2;
    QTest::newRow("VGA") << 640 << 128 << 2;
    QTest::newRow("VGA, large") << 640 << 256 << 4;
    QTest::newRow("smaller than the edge") << 100 << 128 << 8;
}

void TestThumbnailMaker::scaleIsTheSmallestEighthThatKeepsTheEdge() {
    QFETCH(int, longSide);
    QFETCH(int, edge);
    QFETCH(int, eighths);
    QCOMPARE(ThumbnailMaker::scaleEighthsFor(longSide, edge), eighths);
}

void TestThumbnailMaker::reducedDecodeIsUprightAndFitsTheEdge_data() {
    // The stored picture is blue on its left half, green on its right; the
    // columns say which colour each corner of the upright thumbnail shows.
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<QRgb>("topLeft");
    QTest::addColumn<QRgb>("topRight");
    QTest::addColumn<QRgb>("bottomLeft");
    // EXIF orientation 6 turns the stored picture a quarter clockwise, so its blue left half
    // becomes the top. Orientation 3 turns it half round, putting green on the left.
    QTest::newRow("upright") << 1 << QSize(128, 96) << Blue << Green << Blue;
    QTest::newRow("turned a quarter") << 6 << QSize(96, 128) << Blue << Blue << Green;
    QTest::newRow("upside down") << 3 << QSize(128, 96) << Green << Blue << Green;
}

void TestThumbnailMaker::reducedDecodeIsUprightAndFitsTheEdge() {
    QFETCH(int, orientation);
    QFETCH(QSize, expected);
    QFETCH(QRgb, topLeft);
    QFETCH(QRgb, topRight);
    QFETCH(QRgb, bottomLeft);
    // The left 800 columns are blue and the rest green. At 4:3, fitting a 128 edge gives 128x96,
    // or 96x128 once turned.
    const QByteArray jpeg =
        encodeJpeg(1600, 1200, 90, false, JpegKind::Colour, [](int x, int, int c) {
            const QRgb colour = x < 800 ? Blue : Green;
            return uchar(c == 0 ? qRed(colour) : c == 1 ? qGreen(colour) : qBlue(colour));
        });
    const QString path = write(QStringLiteral("p.jpg"), withExifOrientation(jpeg, orientation));
    const MadeThumbnail made = ThumbnailMaker::make(path, 128);
    // No EXIF thumbnail is embedded, so the image must come from decoding the picture itself.
    QVERIFY(!made.fromExif);
    const QImage& image = made.image;
    QCOMPARE(image.size(), expected);
    // Sampling 4 pixels in from each corner stays clear of blending at the edges and at scaled
    // borders.
    QVERIFY(near(image.pixelColor(4, 4), topLeft));
    QVERIFY(near(image.pixelColor(image.width() - 5, 4), topRight));
    QVERIFY(near(image.pixelColor(4, image.height() - 5), bottomLeft));
}

void TestThumbnailMaker::exifThumbnailIsTakenOnlyWhenLargeEnough_data() {
    QTest::addColumn<QSize>("thumbnailSize");
    QTest::addColumn<bool>("fromExif");
    QTest::addColumn<QByteArray>("leadingSegments");
    QTest::newRow("160 x 120, a camera's") << QSize(160, 120) << true << QByteArray();
    // A long side equal to the edge counts as large enough; 80 falls short, so the main picture is
    // decoded instead.
    QTest::newRow("128 x 96, just enough") << QSize(128, 96) << true << QByteArray();
    QTest::newRow("80 x 60, too small") << QSize(80, 60) << false << QByteArray();
    // Edited and exported photos often have their comment before the EXIF
    // block.
    QTest::newRow("160 x 120 after a comment")
        << QSize(160, 120) << true << jpegSegment(0xfe, "Edited with an editor");
}

void TestThumbnailMaker::exifThumbnailIsTakenOnlyWhenLargeEnough() {
    QFETCH(QSize, thumbnailSize);
    QFETCH(bool, fromExif);
    QFETCH(QByteArray, leadingSegments);
    // The picture is blue, its EXIF thumbnail green: the colour tells which
    // one the thumbnail was made from.
    const QByteArray jpeg = withLeadingSegments(
        withExifThumbnail(solidJpeg(1024, 768, Blue),
                          solidJpeg(thumbnailSize.width(), thumbnailSize.height(), Green)),
        leadingSegments);
    // Confirms the embedded thumbnail can be found, even behind a comment segment, so a false
    // fromExif comes from the size rule alone.
    QVERIFY(!ThumbnailMaker::exifThumbnail(jpeg).isNull());
    const MadeThumbnail made = ThumbnailMaker::make(write(QStringLiteral("e.jpg"), jpeg), 128);
    QCOMPARE(made.fromExif, fromExif);
    // The size is 128x96 in every row: 160x120 is scaled down, 128x96 is used as it is, and
    // 1024x768 is reduced.
    QCOMPARE(made.image.size(), QSize(128, 96));
    QVERIFY(near(made.image.pixelColor(64, 48), fromExif ? Green : Blue));
}

void TestThumbnailMaker::otherKindsLoadAsTheMainViewLoadsThem() {
    QImage bitmap(300, 600, QImage::Format_RGB32);
    bitmap.fill(Green);
    const QString path = m_dir->filePath(QStringLiteral("tall.bmp"));
    QVERIFY(bitmap.save(path));
    const MadeThumbnail made = ThumbnailMaker::make(path, 128);
    // The 600-pixel long side fits to 128, so the width is 300 * 128 / 600 = 64.
    QCOMPARE(made.image.size(), QSize(64, 128));
    QVERIFY(near(made.image.pixelColor(30, 60), Green));
    // A picture smaller than the edge is not blown up.
    const QString small = m_dir->filePath(QStringLiteral("small.png"));
    QVERIFY(QImage(40, 30, QImage::Format_RGB32).save(small));
    QCOMPARE(ThumbnailMaker::make(small, 128).image.size(), QSize(40, 30));
    // A GIF's first frame, through the main view's GIF decoder.
    const QString gif = write(QStringLiteral("two.gif"),
                              gifOf({quadrants(300, 600), QImage(300, 600, QImage::Format_RGB32)}));
    const MadeThumbnail fromGif = ThumbnailMaker::make(gif, 128);
    QCOMPARE(fromGif.image.size(), QSize(64, 128));
    QCOMPARE(cornerColours(fromGif.image), QByteArray("RGWB"));
}

void TestThumbnailMaker::unreadableFilesGiveNoThumbnail_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not a JPEG at all") << QStringLiteral("text.jpg") << QByteArray("hello");
    // The first 20 bytes of a JPEG: a start with no image data behind it.
    QTest::newRow("header only") << QStringLiteral("cut.jpg") << solidJpeg(640, 480, Blue).left(20);
    QTest::newRow("damaged bitmap") << QStringLiteral("bad.png") << QByteArray("\x89PNG\r\n", 6);
    const QByteArray gif = gifOf({quadrants(64, 48)});
    QTest::newRow("GIF cut short") << QStringLiteral("cut.gif") << gif.left(gif.size() / 2);
    // The name "-" marks a row with no file: gone.jpg is never written.
    QTest::newRow("missing") << QStringLiteral("-") << QByteArray();
}

void TestThumbnailMaker::unreadableFilesGiveNoThumbnail() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = name == QStringLiteral("-") ? m_dir->filePath(QStringLiteral("gone.jpg"))
                                                     : write(name, bytes);
    QVERIFY(ThumbnailMaker::make(path, 128).image.isNull());
}

QTEST_GUILESS_MAIN(TestThumbnailMaker)
#include "tst_ThumbnailMaker.moc"
