// The small picture a file carries, which the picture area shows enlarged
// while the full picture decodes.

#include "images/EmbeddedThumbnail.h"
#include "images/Picture.h"
#include "support/ExifThumbnailFixture.h"
#include "support/HeifGridFixtures.h"
#include "support/JpegFixtures.h"
#include "support/PictureFixtures.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velkar;
using namespace velkar::test;

namespace {

// Every pixel gets the same colour: the sample callback returns red, green or blue by channel
// index 0, 1 or 2, ignoring position; the JPEG is encoded at quality 90.
QByteArray solidJpeg(int width, int height, QRgb colour) {
    return encodeJpeg(width, height, 90, false, JpegKind::Colour, [colour](int, int, int c) {
        return uchar(c == 0 ? qRed(colour) : c == 1 ? qGreen(colour) : qBlue(colour));
    });
}

QImage solid(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Each channel may differ by less than 24, enough to absorb JPEG rounding of a solid colour while
// still telling the green thumbnail from the blue photo.
bool near(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) < 24 && qAbs(qGreen(a) - qGreen(b)) < 24 &&
           qAbs(qBlue(a) - qBlue(b)) < 24;
}

const QRgb Blue = qRgb(20, 40, 220);
const QRgb Green = qRgb(30, 200, 60);

// A HEIC photo, blue, whose thumbnail item is green; none with side 0.
QByteArray heicWithThumbnail(int side) {
    // The blue 1024x768 photo is built with last argument 0 and so, as the rows below expect, has
    // no thumbnail; for a positive side, only the thumbnail of a second green build (320 gives
    // 320x240) is moved into its parts.
    HeifGridParts parts = heifGridParts(solid(1024, 768, Blue), 512, 80, 0);
    if (side > 0)
        parts.thumbnail = heifGridParts(solid(side, side * 3 / 4, Green), side, 80, side).thumbnail;
    return heifGridFile(parts);
}

} // namespace

class TestEmbeddedThumbnail : public QObject {
    Q_OBJECT
private slots:
    void thumbnailOfEachKind_data();
    void thumbnailOfEachKind();
};

void TestEmbeddedThumbnail::thumbnailOfEachKind_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("size"); // empty: no thumbnail
    QTest::addColumn<QRgb>("colour");
    const QByteArray thumbnail = solidJpeg(160, 120, Green);
    const QByteArray photo = withExifThumbnail(solidJpeg(1200, 900, Blue), thumbnail);
    QTest::newRow("JPEG: its EXIF thumbnail") << "a.jpg" << photo << QSize(160, 120) << Green;
    // Orientation 6 on the photo: the stored 160x120 thumbnail is expected as 120x160, turned by
    // the photo's own EXIF tag.
    QTest::newRow("JPEG turned a quarter: the thumbnail upright")
        << "b.jpg" << withExifThumbnail(solidJpeg(1200, 900, Blue), thumbnail, 6) << QSize(120, 160)
        << Green;
    QTest::newRow("JPEG without one: none")
        << "d.jpg" << solidJpeg(1200, 900, Blue) << QSize(0, 0) << QRgb(0);
    // The DNG holds the EXIF-carrying JPEG as its preview, so the thumbnail is reached through
    // that preview.
    QTest::newRow("RAW: its preview's EXIF thumbnail")
        << "e.dng" << minimalDng(photo, QSize(1200, 900)) << QSize(160, 120) << Green;
    QTest::newRow("PNG: none") << "f.png" << qtEncoded(solid(64, 48, Blue), "PNG") << QSize(0, 0)
                               << QRgb(0);
    // The HEIC rows exist only where libheif can encode HEVC; elsewhere the test runs without
    // them.
    if (canEncode(heif_compression_HEVC)) {
        QTest::newRow("HEIC: its thumbnail item")
            << "g.heic" << heicWithThumbnail(320) << QSize(320, 240) << Green;
        QTest::newRow("HEIC without a thumbnail item: none")
            << "h.heic" << heicWithThumbnail(0) << QSize(0, 0) << QRgb(0);
    }
}

void TestEmbeddedThumbnail::thumbnailOfEachKind() {
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QSize, size);
    QFETCH(QRgb, colour);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(name), file));
    const Picture picture = Picture::load(dir.filePath(name));
    // Each file must be one that still needs decoding, the case in which a thumbnail is asked for
    // at all.
    QVERIFY(picture.needsDecoding());
    const QImage thumbnail = embeddedThumbnail(picture);
    QCOMPARE(thumbnail.size(), size);
    if (!size.isEmpty()) {
        // Both the centre and a point near the corner must be green, so the result is the
        // thumbnail and not a shrunk copy of the blue photo.
        QVERIFY(near(thumbnail.pixel(thumbnail.width() / 2, thumbnail.height() / 2), colour));
        QVERIFY(near(thumbnail.pixel(2, 2), colour));
    }
    // Abandoned: nothing.
    const std::atomic_bool cancelled = true;
    QVERIFY(embeddedThumbnail(picture, &cancelled).isNull());
}

QTEST_GUILESS_MAIN(TestEmbeddedThumbnail)
#include "tst_EmbeddedThumbnail.moc"
