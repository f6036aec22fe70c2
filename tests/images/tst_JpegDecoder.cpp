#include "images/JpegDecoder.h"
#include "images/JpegProgress.h"
#include "support/JpegFixtures.h"

#include <QTest>

#include <jerror.h>

using namespace velkar;
using namespace velkar::test;

Q_DECLARE_METATYPE(velkar::test::JpegKind)

namespace {

JpegSettings settings(int scale, bool speed = false, bool gray = false) {
    JpegSettings s;
    s.scale = quint8(scale);
    s.speed = speed;
    s.grayScale = gray;
    return s;
}

bool allWhite(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

// A clock that moves a second on every reading, so that every call of the
// progress monitor after the first makes a running report.
class RushingClock : public Clock {
public:
    qint64 nowMs() const override { return m_now += 1000; }

private:
    mutable qint64 m_now = 0;
};

} // namespace

class TestJpegDecoder : public QObject {
    Q_OBJECT
private slots:
    void decodesAsLibjpegDoes_data();
    void decodesAsLibjpegDoes();
    void speedModeUsesTheFastDct();
    void regionMatchesTheWholeCropped_data();
    void regionMatchesTheWholeCropped();
    void regionOutsideThePictureFails();
    void cmykPictures();
    void truncatedFileStillDecodes();
    void errorWhileDecoding();
    void damagedHeaders_data();
    void damagedHeaders();
    void forgedPicturesAreRefused_data();
    void forgedPicturesAreRefused();
    void scanLimit_data();
    void scanLimit();
    void largePhotosDecodeAtEveryScale_data();
    void largePhotosDecodeAtEveryScale();
    void progressMonitorReportsPercentages();
};

void TestJpegDecoder::decodesAsLibjpegDoes_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<bool>("grayFile");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("speed");
    QTest::addColumn<bool>("gray");
    QTest::addColumn<QSize>("size");

    // Odd sizes: a reduced size is rounded up.
    for (int scale = 0; scale <= 3; ++scale) {
        const int d = 1 << scale;
        const QSize size((203 + d - 1) / d, (101 + d - 1) / d);
        QTest::addRow("baseline 1/%d", d)
            << 203 << 101 << false << false << scale << false << false << size;
        QTest::addRow("progressive 1/%d", d)
            << 203 << 101 << true << false << scale << false << false << size;
        QTest::addRow("gray 1/%d", d)
            << 203 << 101 << false << false << scale << false << true << size;
    }
    QTest::newRow("speed and gray")
        << 64 << 48 << false << false << 0 << true << true << QSize(64, 48);
    QTest::newRow("gray file in colour")
        << 64 << 48 << false << true << 1 << false << false << QSize(32, 24);
}

void TestJpegDecoder::decodesAsLibjpegDoes() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, progressive);
    QFETCH(bool, grayFile);
    QFETCH(int, scale);
    QFETCH(bool, speed);
    QFETCH(bool, gray);
    QFETCH(QSize, size);

    const QByteArray jpeg =
        encodeJpeg(width, height, 85, progressive, grayFile ? JpegKind::Gray : JpegKind::Colour);
    JpegHeader header;
    QVERIFY(JpegDecoder::readHeader(jpeg, settings(scale, speed, gray), &header).ok);
    QCOMPARE(header.imageSize, QSize(width, height));
    QCOMPARE(header.outputSize, size);

    QImage image;
    const JpegResult result =
        JpegDecoder::decode(jpeg, settings(scale, speed, gray), nullptr, &image);
    QVERIFY(result.ok);
    QCOMPARE(image.size(), size);
    QCOMPARE(image.format(),
             (gray || grayFile) ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    QCOMPARE(image, referenceDecode(jpeg, 1 << scale, speed, gray));
}

void TestJpegDecoder::speedModeUsesTheFastDct() {
    const QByteArray jpeg = encodeJpeg(96, 64, 95);
    QImage fast, accurate;
    QVERIFY(JpegDecoder::decode(jpeg, settings(0, true), nullptr, &fast).ok);
    QVERIFY(JpegDecoder::decode(jpeg, settings(0, false), nullptr, &accurate).ok);
    QCOMPARE(fast, referenceDecode(jpeg, 1, false, false, JDCT_IFAST));
    QCOMPARE(accurate, referenceDecode(jpeg, 1, false, false, JDCT_ISLOW));
    QVERIFY(fast != accurate);
}

void TestJpegDecoder::regionMatchesTheWholeCropped_data() {
    QTest::addColumn<JpegKind>("kind");
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QRect>("region");

    // Offsets off the iMCU grid (16 pixels for 4:2:0 colour), so that
    // libjpeg's crop starts left of the region and its skip ends inside an
    // iMCU row, where the upsampling needs the rows around it.
    const QRect inside(37, 29, 101, 67);
    QTest::newRow("colour") << JpegKind::Colour << false << 0 << inside;
    QTest::newRow("progressive") << JpegKind::Colour << true << 0 << inside;
    QTest::newRow("gray file") << JpegKind::Gray << false << 0 << inside;
    QTest::newRow("cmyk file") << JpegKind::Cmyk << false << 0 << inside;
    QTest::newRow("reduced 1/2") << JpegKind::Colour << false << 1 << QRect(13, 9, 50, 40);
    QTest::newRow("one pixel") << JpegKind::Colour << false << 0 << QRect(17, 33, 1, 1);
    QTest::newRow("top left corner") << JpegKind::Colour << false << 0 << QRect(0, 0, 40, 24);
    // Past the right and bottom edges: clipped to the picture.
    QTest::newRow("over the edges") << JpegKind::Colour << false << 0 << QRect(150, 120, 200, 200);
    QTest::newRow("progressive over the edges")
        << JpegKind::Colour << true << 1 << QRect(-5, 60, 300, 30);
}

void TestJpegDecoder::regionMatchesTheWholeCropped() {
    QFETCH(JpegKind, kind);
    QFETCH(bool, progressive);
    QFETCH(int, scale);
    QFETCH(QRect, region);

    const QByteArray jpeg = encodeJpeg(203, 157, 85, progressive, kind, photoSample);
    QImage whole;
    QVERIFY(JpegDecoder::decode(jpeg, settings(scale), nullptr, &whole).ok);
    QImage part;
    const JpegResult result =
        JpegDecoder::decodeRegion(jpeg, settings(scale), region, nullptr, &part);
    QVERIFY(result.ok);
    const QRect clipped = region.intersected(whole.rect());
    QCOMPARE(part.size(), clipped.size());
    QCOMPARE(part.format(), whole.format());
    // Byte for byte: the region is what the whole decode shows there.
    QCOMPARE(part, whole.copy(clipped));
}

void TestJpegDecoder::regionOutsideThePictureFails() {
    const QByteArray jpeg = encodeJpeg(64, 48);
    QImage image;
    const JpegResult result =
        JpegDecoder::decodeRegion(jpeg, settings(0), QRect(64, 0, 10, 10), nullptr, &image);
    QVERIFY(!result.ok);
    QCOMPARE(result.messageCode, int(JERR_BAD_CROP_SPEC));
    QVERIFY(image.isNull());
}

void TestJpegDecoder::cmykPictures() {
    // Inverted CMYK as stored by the common writers: 255 everywhere is no
    // ink at all, a white picture.
    const QByteArray jpeg =
        encodeJpeg(16, 8, 75, false, JpegKind::Cmyk, [](int, int, int) { return 255; });

    QImage colour;
    QVERIFY(JpegDecoder::decode(jpeg, settings(0), nullptr, &colour).ok);
    QCOMPARE(colour.size(), QSize(16, 8));
    QVERIFY(allWhite(colour));

    // libjpeg cannot turn CMYK into gray; the picture is still shown in gray.
    QImage gray;
    QVERIFY(JpegDecoder::decode(jpeg, settings(1, false, true), nullptr, &gray).ok);
    QCOMPARE(gray.format(), QImage::Format_Grayscale8);
    QCOMPARE(gray.size(), QSize(8, 4));
    QVERIFY(allWhite(gray));
}

void TestJpegDecoder::truncatedFileStillDecodes() {
    const QByteArray whole = encodeJpeg(160, 160, 90);
    const QByteArray truncated = whole.left(whole.size() * 6 / 10);
    QImage image;
    const JpegResult result = JpegDecoder::decode(truncated, settings(0), nullptr, &image);
    QVERIFY(result.ok);
    QCOMPARE(image.size(), QSize(160, 160));
    // The part that was in the file is decoded as from the whole file.
    const QImage reference = referenceDecode(whole, 1, false, false);
    QCOMPARE(image.copy(0, 0, 160, 32), reference.copy(0, 0, 160, 32));
}

void TestJpegDecoder::errorWhileDecoding() {
    const QByteArray jpeg = corruptSecondScan(encodeJpeg(120, 80, 90, true));
    JpegHeader header;
    QVERIFY(JpegDecoder::readHeader(jpeg, settings(1), &header).ok);

    QImage image;
    const JpegResult result = JpegDecoder::decode(jpeg, settings(1), nullptr, &image);
    QVERIFY(!result.ok);
    QCOMPARE(result.messageCode, int(JERR_BAD_COMPONENT_ID));
    // Nothing decoded: the picture is white at its size.
    QCOMPARE(image.size(), QSize(60, 40));
    QVERIFY(allWhite(image));
}

void TestJpegDecoder::damagedHeaders_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("code");
    const QByteArray jpeg = encodeJpeg(32, 32);
    QTest::newRow("empty") << QByteArray() << int(JERR_INPUT_EMPTY);
    QTest::newRow("not a JPEG") << QByteArray("BM\x36\0\0\0\0\0\0\0\x36\0\0\0", 14)
                                << int(JERR_NO_SOI);
    QTest::newRow("cut in the header") << jpeg.left(100) << int(JERR_NO_IMAGE);
    // A few hundred bytes that claim 4 gigapixels must not cost gigabytes.
    QTest::newRow("announces 65000 x 65000")
        << withAnnouncedSize(jpeg, 65000, 65000) << int(JERR_IMAGE_TOO_BIG);
    QTest::newRow("just over the limit")
        << withAnnouncedSize(jpeg, 16385, 16384) << int(JERR_IMAGE_TOO_BIG);
}

void TestJpegDecoder::damagedHeaders() {
    QFETCH(QByteArray, data);
    QFETCH(int, code);
    JpegHeader header;
    const JpegResult headerResult = JpegDecoder::readHeader(data, settings(0), &header);
    QVERIFY(!headerResult.ok);
    QCOMPARE(headerResult.messageCode, code);
    QImage image;
    const JpegResult result = JpegDecoder::decode(data, settings(0), nullptr, &image);
    QVERIFY(!result.ok);
    QCOMPARE(result.messageCode, code);
    QVERIFY(image.isNull());
}

// A few hundred bytes that announce a huge progressive picture would make
// libjpeg hold coefficients for all of it: gigabytes. Such files fail like a
// damaged one, before any row of the picture is made.
void TestJpegDecoder::forgedPicturesAreRefused_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("code"); // 0: decodes
    const QByteArray colour = withAnnouncedSize(encodeFlatJpeg(16, 16, true), 16384, 16384);
    const QByteArray gray =
        withAnnouncedSize(encodeJpeg(16, 16, 50, true, JpegKind::Gray), 16384, 16384);
    QVERIFY(colour.size() < 1000 && gray.size() < 1000);
    QTest::newRow("colour, hundreds of bytes, 16384 x 16384") << colour << 0 << int(JERR_INPUT_EOF);
    QTest::newRow("gray, hundreds of bytes, 16384 x 16384") << gray << 0 << int(JERR_INPUT_EOF);
    // Padded, the file could hold the picture: only libjpeg's memory limit
    // stops it, which proves that the installed library honours the limit.
    const QByteArray padded = paddedTo(colour, (1 << 20) - 1);
    QTest::newRow("padded to 1 MB, 16384 x 16384") << padded << 0 << int(JERR_NO_BACKING_STORE);
    QTest::newRow("padded to 1 MB, 16384 x 16384, at 1/8")
        << padded << 3 << int(JERR_NO_BACKING_STORE);
    // The coefficients and the rows count together: 7000 x 7000 takes too
    // much at full size, and fits at half size.
    const QByteArray large = paddedTo(withAnnouncedSize(colour, 7000, 7000), (1 << 20) - 1);
    QTest::newRow("padded, 7000 x 7000 at full size") << large << 0 << int(JERR_NO_BACKING_STORE);
    QTest::newRow("padded, 7000 x 7000 at half size") << large << 1 << 0;
    // A single scan holds no coefficients, but its rows alone would take
    // 805 MB: a file that small cannot be a picture that large.
    const QByteArray baseline =
        paddedTo(withAnnouncedSize(encodeFlatJpeg(16, 16, false), 16384, 16384), (1 << 20) - 1);
    QTest::newRow("baseline padded to 1 MB, 16384 x 16384") << baseline << 0 << int(JERR_INPUT_EOF);
    QTest::newRow("baseline padded to 1 MB, 16384 x 16384, at 1/4") << baseline << 2 << 0;
}

void TestJpegDecoder::forgedPicturesAreRefused() {
    QFETCH(QByteArray, data);
    QFETCH(int, scale);
    QFETCH(int, code);
    // The header alone is fine: the picture is within the pixel limit.
    JpegHeader header;
    QVERIFY(JpegDecoder::readHeader(data, settings(scale), &header).ok);
    QImage image;
    const JpegResult result = JpegDecoder::decode(data, settings(scale), nullptr, &image);
    if (code == 0) {
        QVERIFY(result.ok);
        QCOMPARE(image.size(), header.outputSize);
        return;
    }
    QVERIFY(!result.ok);
    QCOMPARE(result.messageCode, code);
    QVERIFY(image.isNull());
}

// Each scan passes over the whole picture: a small file with thousands of
// scans would keep the processor busy for minutes.
void TestJpegDecoder::scanLimit_data() {
    QTest::addColumn<int>("scans");
    QTest::addColumn<bool>("ok");
    QTest::newRow("as many as allowed") << MaxJpegScans << true;
    QTest::newRow("one more") << MaxJpegScans + 1 << false;
    QTest::newRow("thousands") << 5000 << false;
}

void TestJpegDecoder::scanLimit() {
    QFETCH(int, scans);
    QFETCH(bool, ok);
    const QByteArray jpeg = withScanCount(encodeJpeg(64, 48, 90, true), scans);
    QCOMPARE(findMarker(jpeg, 0xda, scans - 1) >= 0 && findMarker(jpeg, 0xda, scans) < 0, true);
    QImage image;
    const JpegResult result = JpegDecoder::decode(jpeg, settings(0), nullptr, &image);
    QCOMPARE(result.ok, ok);
    if (!ok)
        QCOMPARE(result.messageCode, int(JERR_BAD_PROGRESSION));
    QCOMPARE(image.size(), QSize(64, 48));
}

// The limits leave real photos alone: the largest baseline picture a camera
// makes, and a progressive one with full-resolution colour, at every scale.
void TestJpegDecoder::largePhotosDecodeAtEveryScale_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("scale");
    // Made once: flat and of low quality, so that they are quick to make.
    static const QByteArray baseline = encodeFlatJpeg(16384, 10000, false);
    static const QByteArray progressive = encodeFlatJpeg(6000, 4000, true, true);
    for (int scale = 0; scale <= 3; ++scale) {
        const int d = 1 << scale;
        QTest::addRow("baseline 16384 x 10000 at 1/%d", d)
            << baseline << QSize(16384 / d, 10000 / d) << scale;
        QTest::addRow("progressive 4:4:4 6000 x 4000 at 1/%d", d)
            << progressive << QSize(6000 / d, 4000 / d) << scale;
    }
}

void TestJpegDecoder::largePhotosDecodeAtEveryScale() {
    QFETCH(QByteArray, data);
    QFETCH(QSize, size);
    QFETCH(int, scale);
    QImage image;
    const JpegResult result = JpegDecoder::decode(data, settings(scale), nullptr, &image);
    QVERIFY2(result.ok, qPrintable(QString::number(result.messageCode)));
    QCOMPARE(image.size(), size);
    // Low quality shifts a flat colour a little, never far.
    const QRgb middle = image.pixel(size.width() / 2, size.height() / 2);
    QVERIFY2(qAbs(qRed(middle) - qRed(FlatColour)) <= 12 &&
                 qAbs(qGreen(middle) - qGreen(FlatColour)) <= 12 &&
                 qAbs(qBlue(middle) - qBlue(FlatColour)) <= 12,
             qPrintable(QString::number(middle, 16)));
}

void TestJpegDecoder::progressMonitorReportsPercentages() {
    const QByteArray jpeg = encodeJpeg(256, 256, 90, true);
    RushingClock clock;
    QList<int> percents;
    JpegProgress progress(clock, [&](ProgressStage stage, int percent) {
        if (stage == ProgressStage::Running)
            percents.append(percent);
    });
    QImage image;
    QVERIFY(JpegDecoder::decode(jpeg, settings(0), &progress, &image).ok);
    QVERIFY(percents.size() > 3);
    for (qsizetype i = 0; i < percents.size(); ++i) {
        QVERIFY(percents[i] > 0 && percents[i] <= 100);
        if (i > 0)
            QVERIFY(percents[i] != percents[i - 1]);
    }
}

QTEST_GUILESS_MAIN(TestJpegDecoder)
#include "tst_JpegDecoder.moc"
