// The picture kinds beside JPEG and bitmap: each one loaded, decoded at full
// size and fitted, upright by its own orientation; and the damaged, cut
// short and forged files of each kind, which must fail without costing what
// they announce.

#include "images/JpegProgress.h"
#include "images/PictureLoader.h"
#include "support/HeifGridFixtures.h"
#include "support/JpegFixtures.h"
#include "support/ManualClock.h"
#include "support/PictureFixtures.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velkar;
using namespace velkar::test;

Q_DECLARE_METATYPE(Picture::Kind)

namespace {

QByteArray jpegOf(const QImage& image) {
    return qtEncoded(image, "jpeg");
}

} // namespace

class TestPictureKinds : public QObject {
    Q_OBJECT
private slots:
    void init();

    void shownUpright_data();
    void shownUpright();
    void badFiles_data();
    void badFiles();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    JpegResult decode(Picture& picture) {
        JpegProgress progress(m_clock, {});
        return picture.decode(progress);
    }
    std::unique_ptr<QTemporaryDir> m_dir;
    test::ManualClock m_clock;
};

void TestPictureKinds::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestPictureKinds::shownUpright_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Picture::Kind>("kind");
    QTest::addColumn<QSize>("upright");      // the full size as shown
    QTest::addColumn<QSize>("fitted");       // within a 32 x 32 area
    QTest::addColumn<QByteArray>("corners"); // clockwise from the top left
    const QImage landscape = quadrants(64, 48);
    const QSize wide(64, 48), tall(48, 64);
    const QSize wideFit(32, 24), tallFit(24, 32);
    // Turned a quarter clockwise to be upright: the bottom left corner comes
    // to the top left.
    const QByteArray upright = "RGWB", turned = "BRGW";
    const auto encoded = Picture::Kind::Encoded;

    QTest::newRow("PNG") << "a.PNG" << qtEncoded(landscape, "png") << encoded << wide << wideFit
                         << upright;
    QTest::newRow("GIF: the first frame")
        << "b.gif" << gifOf({landscape, QImage(64, 48, QImage::Format_RGB32)}) << encoded << wide
        << wideFit << upright;
    QTest::newRow("WebP") << "c.webp" << qtEncoded(landscape, "webp") << encoded << wide << wideFit
                          << upright;
    QTest::newRow("TIFF") << "d.Tif" << qtEncoded(landscape, "tiff") << encoded << wide << wideFit
                          << upright;
    QTest::newRow("TIFF turned by its orientation")
        << "e.tiff" << qtEncoded(landscape, "tiff", QImageIOHandler::TransformationRotate90)
        << encoded << tall << tallFit << turned;
    if (canEncode(heif_compression_HEVC)) {
        QTest::newRow("HEIC") << "f.heic" << heifEncoded({landscape}, heif_compression_HEVC)
                              << encoded << wide << wideFit << upright;
        // Coded at an even size and cropped to the stored one.
        QTest::newRow("HEIC cropped to an odd size")
            << "g.HEIF" << heifEncoded({quadrants(63, 47)}, heif_compression_HEVC) << encoded
            << QSize(63, 47) << QSize(32, 23) << upright;
        QTest::newRow("HEIC turned by its stored rotation")
            << "h.heic"
            << heifEncoded({landscape}, heif_compression_HEVC, 0, heif_orientation_rotate_90_cw)
            << encoded << tall << tallFit << turned;
        // As a phone stores a photo: tiles cropped to the grid's size, a
        // thumbnail beside it that is not the picture.
        QTest::newRow("HEIC grid of tiles with a thumbnail")
            << "m.heic" << heifGrid(quadrants(120, 90), 64, 90, 32) << encoded << QSize(120, 90)
            << QSize(32, 24) << upright;
        QTest::newRow("HEIC grid turned by its stored rotation")
            << "n.heic" << heifGrid(quadrants(120, 90), 64, 90, 32, 3) << encoded << QSize(90, 120)
            << QSize(24, 32) << turned;
        // Tiles laid on a canvas by an overlay, its sizes in 16 or 32 bits.
        QTest::newRow("HEIC overlay of tiles")
            << "q.heic" << heifOverlay(quadrants(120, 90), 64, false) << encoded << QSize(120, 90)
            << QSize(32, 24) << upright;
        QTest::newRow("HEIC overlay of tiles, 32-bit sizes")
            << "r.heic" << heifOverlay(quadrants(120, 90), 64, true) << encoded << QSize(120, 90)
            << QSize(32, 24) << upright;
        QTest::newRow("HEIC of 10 bits a sample")
            << "o.heic" << heif10Bit(landscape) << encoded << wide << wideFit << upright;
        QTest::newRow("HEIC of two images: the primary one")
            << "i.heic" << heifEncoded({quadrants(40, 40), landscape}, heif_compression_HEVC, 1)
            << encoded << wide << wideFit << upright;
    }
    if (canEncode(heif_compression_AV1))
        QTest::newRow("AVIF") << "j.AVIF" << heifEncoded({landscape}, heif_compression_AV1)
                              << encoded << wide << wideFit << upright;
    QTest::newRow("RAW: the DNG's JPEG preview")
        << "k.dng" << minimalDng(jpegOf(landscape), wide) << Picture::Kind::Jpeg << wide << wideFit
        << upright;
    // The preview is stored as the sensor saw it; the RAW says how to turn it.
    QTest::newRow("RAW turned by the RAW's orientation")
        << "l.NEF" << minimalDng(jpegOf(landscape), wide, {.orientation = 6}) << Picture::Kind::Jpeg
        << tall << tallFit << turned;
}

void TestPictureKinds::shownUpright() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(Picture::Kind, kind);
    QFETCH(QSize, upright);
    QFETCH(QSize, fitted);
    QFETCH(QByteArray, corners);
    QVERIFY(!content.isEmpty());
    QVERIFY(writeFile(path(name), content));

    // At full size: the size is known before decoding, as for a JPEG.
    PictureLoader loader;
    QVERIFY(loader.loadPicture(path(name), {}));
    Picture& full = loader.picture();
    QCOMPARE(full.kind(), kind);
    QCOMPARE(full.size(), upright);
    QVERIFY(full.needsDecoding());
    QVERIFY(Picture::decodesOnDemand(path(name)));
    QVERIFY(decode(full).ok);
    QCOMPARE(full.image().size(), upright);
    QCOMPARE(cornerColours(full.image()), corners);

    // Fitted: decoded for the area, never larger than it.
    PictureSettings fit;
    fit.scale = FitToWindowScale;
    QVERIFY(loader.loadPicture(path(name), fit, QSize(32, 32)));
    Picture& shown = loader.picture();
    QCOMPARE(shown.size(), fitted);
    QCOMPARE(shown.fullSize(), upright);
    QVERIFY(decode(shown).ok);
    QCOMPARE(shown.image().size(), fitted);
    QCOMPARE(cornerColours(shown.image()), corners);
}

void TestPictureKinds::badFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // Refused when loaded, from what the header announces, before any
    // decoding; otherwise it may fail when loaded or when decoded.
    QTest::addColumn<bool>("refusedAtLoad");
    const QImage landscape = quadrants(64, 48);
    const QByteArray png = qtEncoded(landscape, "png");
    QTest::newRow("PNG announcing 60000 x 60000")
        << "a.png" << pngAnnouncing(png, 60000, 60000) << true;
    {
        // A real picture of one colour: a few kilobytes that decode to
        // 256 MB.
        QImage bomb(8000, 8000, QImage::Format_Mono);
        bomb.fill(0);
        QTest::newRow("PNG bomb of 64 megapixels") << "b.png" << qtEncoded(bomb, "png") << true;
    }
    QTest::newRow("PNG cut short") << "c.png" << png.left(png.size() / 2) << false;
    const QByteArray gif = gifOf({landscape});
    QTest::newRow("GIF announcing 60000 x 60000")
        << "d.gif" << gifAnnouncing(gif, 60000, 60000) << true;
    // The screen is read at load; the pixels only when decoded.
    QTest::newRow("GIF cut short") << "s.gif" << gif.left(gif.size() / 2) << false;
    QTest::newRow("GIF cut short in its header") << "t.gif" << gif.left(10) << true;
    QTest::newRow("WebP announcing 16383 x 16383")
        << "e.webp" << webpAnnouncing(qtEncoded(landscape, "webp"), 16383, 16383) << true;
    QTest::newRow("TIFF announcing 60000 x 60000")
        << "f.tif" << tiffAnnouncing(60000, 60000) << true;
    if (canEncode(heif_compression_HEVC)) {
        const QByteArray heic = heifEncoded({landscape}, heif_compression_HEVC);
        QTest::newRow("HEIC announcing 60000 x 60000")
            << "g.heic" << heifAnnouncing(heic, 60000, 60000) << true;
        // An odd size is stored as a grid of one tile, cropped.
        QTest::newRow("HEIC whose grid announces 60000 x 60000")
            << "h.heic"
            << heifGridAnnouncing(heifEncoded({quadrants(63, 47)}, heif_compression_HEVC), 60000,
                                  60000)
            << false;
        // Within libheif's own limit of a side, with its stored size
        // untouched: only the grid itself asks for 400 megapixels.
        QTest::newRow("HEIC whose grid announces 20000 x 20000")
            << "p.heic" << heifGridAnnouncing(heifGrid(landscape, 64, 90, 0), 20000, 20000) << true;
        // The same for an overlay's canvas, in either size of field.
        QTest::newRow("HEIC whose overlay announces 20000 x 20000")
            << "q.heic" << heifOverlay(landscape, 64, false, QSize(20000, 20000)) << true;
        QTest::newRow("HEIC whose overlay announces 30000 x 30000 in 32-bit sizes")
            << "r.heic" << heifOverlay(landscape, 64, true, QSize(30000, 30000)) << true;
        QTest::newRow("HEIC cut short") << "i.heic" << heic.left(heic.size() / 2) << false;
    }
    if (canEncode(heif_compression_AV1))
        QTest::newRow("AVIF announcing 60000 x 60000")
            << "j.avif"
            << heifAnnouncing(heifEncoded({landscape}, heif_compression_AV1), 60000, 60000) << true;
    const QByteArray jpeg = jpegOf(landscape);
    QTest::newRow("RAW whose preview points past the end")
        << "k.dng" << minimalDng(jpeg, {64, 48}, {.previewOffsetShift = 1 << 20}) << true;
    QTest::newRow("RAW whose preview is longer than the file")
        << "l.cr2" << minimalDng(jpeg, {64, 48}, {.previewLength = 100 << 20}) << true;
    QTest::newRow("RAW without a preview")
        << "m.arw" << minimalDng(jpeg, {64, 48}, {.withPreview = false}) << true;
    QTest::newRow("RAW whose preview announces 60000 x 60000")
        << "n.dng" << minimalDng(withAnnouncedSize(jpeg, 60000, 60000), {64, 48}) << true;
    QTest::newRow("no RAW at all") << "o.CR3" << QByteArray(1024, 'x') << true;
}

void TestPictureKinds::badFiles() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, refusedAtLoad);
    QVERIFY(!content.isEmpty());
    QVERIFY(writeFile(path(name), content));
    for (const bool fit : {false, true}) {
        PictureSettings settings;
        if (fit)
            settings.scale = FitToWindowScale;
        PictureLoader loader;
        const bool loaded = loader.loadPicture(path(name), settings, QSize(1280, 800));
        if (refusedAtLoad)
            QVERIFY(!loaded);
        if (!loaded) {
            // What every failed load leaves: nothing to show.
            QCOMPARE(loader.picture().size(), QSize(0, 0));
            continue;
        }
        QVERIFY(loader.picture().needsDecoding());
        QVERIFY(!decode(loader.picture()).ok);
        // Drawn blank, like a file that did not load.
        QVERIFY(loader.picture().image().isNull());
    }
}

QTEST_GUILESS_MAIN(TestPictureKinds)
#include "tst_PictureKinds.moc"
