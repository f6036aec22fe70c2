#include "images/JpegDecoder.h"
#include "images/JpegProgress.h"
#include "support/JpegFixtures.h"

#include <QTest>

#include <jerror.h>

using namespace velkar;
using namespace velkar::test;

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
    void cmykPictures();
    void truncatedFileStillDecodes();
    void errorWhileDecoding();
    void damagedHeaders_data();
    void damagedHeaders();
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
