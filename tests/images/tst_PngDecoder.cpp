// PNG pictures decoded row by row: every layout of the format gives the
// colours it stores, laid on white, at full size and reduced, where each
// shown pixel is the average of the area it covers; a large picture reduced
// keeps every pixel in its place; damaged files fail.

#include "images/PngDecoder.h"
#include "images/QtImageDecoder.h"
#include "support/PictureFixtures.h"
#include "support/PngFixtures.h"

#include <QTest>

#include <cmath>

using namespace velkar;
using namespace velkar::test;

Q_DECLARE_METATYPE(velkar::test::PngLayout)

namespace {

// Red climbs from left to right and green from top to bottom, so that the
// pixel a decoder puts at x, y tells where it came from; blue and alpha
// change in blocks of 8, so that a pixel taken from its neighbour's block
// shows. In 16 bits, each channel a multiple of 257 where withAlpha is off
// and the colours are to be exact in 8 bits.
struct Gradient {
    int width;
    int height;
    bool withAlpha;
    QRgba64 operator()(int x, int y) const {
        const auto level = [](double v) { return quint16(std::lround(v * 255) * 257); };
        const double alpha = withAlpha ? ((x / 8 + y / 8) % 2 ? 1.0 : 0.4) : 1.0;
        return QRgba64::fromRgba64(level(double(x) / std::max(1, width - 1)),
                                   level(double(y) / std::max(1, height - 1)),
                                   level(((x / 8 + 2 * (y / 8)) % 4) / 3.0), level(alpha));
    }
};

// What a 16-bit channel becomes in the file's depth, then in 8 bits.
int inDepth(quint16 value, int depth) {
    const double top = (1 << depth) - 1;
    const double stored = std::round(value * top / 65535.0);
    return int(std::lround(stored * 255.0 / top));
}

// The colour a pixel of sample shows at x, y in a file of layout: its
// channels in the file's depth (grey layouts take red), laid on white.
QRgb shown(const PngSample& sample, const PngLayout& layout, double x, double y) {
    const QRgba64 c = sample(int(x), int(y));
    const bool grey = !(layout.colourType & PNG_COLOR_MASK_COLOR);
    const int depth = layout.colourType == PNG_COLOR_TYPE_PALETTE ? 8 : layout.bitDepth;
    const double alpha =
        (layout.colourType & PNG_COLOR_MASK_ALPHA) || layout.colourType == PNG_COLOR_TYPE_PALETTE
            ? inDepth(c.alpha(), depth) / 255.0
            : 1.0;
    const auto on = [&](quint16 v) {
        return int(std::lround(inDepth(v, depth) * alpha + 255 * (1 - alpha)));
    };
    return grey ? qRgb(on(c.red()), on(c.red()), on(c.red()))
                : qRgb(on(c.red()), on(c.green()), on(c.blue()));
}

int largestDifference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

class TestPngDecoder : public QObject {
    Q_OBJECT
private slots:
    void everyLayout_data();
    void everyLayout();
    void largePictureReduced_data();
    void largePictureReduced();
    void damagedFilesFail_data();
    void damagedFilesFail();
};

void TestPngDecoder::everyLayout_data() {
    QTest::addColumn<PngLayout>("layout");
    QTest::addColumn<bool>("withAlpha");
    const struct {
        const char* name;
        PngLayout layout;
        bool withAlpha;
    } rows[] = {
        {"RGB, 8 bits", {PNG_COLOR_TYPE_RGB, 8}, false},
        {"RGB, 16 bits", {PNG_COLOR_TYPE_RGB, 16}, false},
        {"RGBA, 8 bits", {PNG_COLOR_TYPE_RGB_ALPHA, 8}, true},
        {"RGBA, 16 bits", {PNG_COLOR_TYPE_RGB_ALPHA, 16}, true},
        {"grey, 1 bit", {PNG_COLOR_TYPE_GRAY, 1}, false},
        {"grey, 4 bits", {PNG_COLOR_TYPE_GRAY, 4}, false},
        {"grey, 8 bits", {PNG_COLOR_TYPE_GRAY, 8}, false},
        {"grey, 16 bits", {PNG_COLOR_TYPE_GRAY, 16}, false},
        {"grey with alpha, 8 bits", {PNG_COLOR_TYPE_GRAY_ALPHA, 8}, true},
        {"grey with alpha, 16 bits", {PNG_COLOR_TYPE_GRAY_ALPHA, 16}, true},
        {"palette", {PNG_COLOR_TYPE_PALETTE, 8}, false},
        {"palette with transparency", {PNG_COLOR_TYPE_PALETTE, 8}, true},
        {"RGB, interlaced", {PNG_COLOR_TYPE_RGB, 8, true}, false},
        {"RGBA of 16 bits, interlaced", {PNG_COLOR_TYPE_RGB_ALPHA, 16, true}, true},
        {"palette with transparency, interlaced", {PNG_COLOR_TYPE_PALETTE, 8, true}, true},
        {"grey of 2 bits, interlaced", {PNG_COLOR_TYPE_GRAY, 2, true}, false},
    };
    for (const auto& r : rows)
        QTest::newRow(r.name) << r.layout << r.withAlpha;
}

void TestPngDecoder::everyLayout() {
    QFETCH(PngLayout, layout);
    QFETCH(bool, withAlpha);
    // A palette holds at most 256 colours: a picture narrow enough for them.
    const bool palette = layout.colourType == PNG_COLOR_TYPE_PALETTE;
    const QSize size = palette ? QSize(48, 5) : QSize(101, 67);
    const Gradient gradient{size.width(), size.height(), withAlpha};
    const PngSample sample = gradient;
    const QByteArray file = pngEncoded(size.width(), size.height(), layout, sample);
    QVERIFY(!file.isEmpty());
    QCOMPARE(QtImageDecoder::readSize(file, "png"), size);

    for (const QSize target : {QSize(), size, QSize(size.width() / 3, size.height() / 2),
                               QSize(size.width() - 1, size.height())}) {
        const QSize expected = target.isValid() ? target : size;
        QImage image;
        QString error;
        QVERIFY2(QtImageDecoder::decode(file, "png", target, &image, &error), qPrintable(error));
        QCOMPARE(image.size(), expected);
        QCOMPARE(image.format(), QImage::Format_RGB32);
        // Each shown pixel against the stored pixel at its centre (at full
        // size) or against the average of the pixels it covers.
        const double sx = double(size.width()) / expected.width();
        const double sy = double(size.height()) / expected.height();
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                QRgb want;
                if (expected == size) {
                    want = shown(sample, layout, x, y);
                } else {
                    double sum[3] = {};
                    int count = 0;
                    for (int v = int(std::ceil(y * sy)); v < std::ceil((y + 1) * sy); ++v)
                        for (int u = int(std::ceil(x * sx)); u < std::ceil((x + 1) * sx); ++u) {
                            const QRgb p = shown(sample, layout, u, v);
                            sum[0] += qRed(p);
                            sum[1] += qGreen(p);
                            sum[2] += qBlue(p);
                            ++count;
                        }
                    want = qRgb(int(std::lround(sum[0] / count)), int(std::lround(sum[1] / count)),
                                int(std::lround(sum[2] / count)));
                }
                // The pixel as stored: RGB32 must hold an opaque alpha.
                const QRgb got = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
                if (largestDifference(got, want) > 1 || qAlpha(got) != 255)
                    QVERIFY2(false, qPrintable(QStringLiteral("%1x%2 at %3,%4: %5 for %6")
                                                   .arg(expected.width())
                                                   .arg(expected.height())
                                                   .arg(x)
                                                   .arg(y)
                                                   .arg(got, 8, 16)
                                                   .arg(want, 8, 16)));
            }
        }
    }
}

void TestPngDecoder::largePictureReduced_data() {
    QTest::addColumn<bool>("interlaced");
    QTest::addColumn<QSize>("target");
    QTest::newRow("to a tenth") << false << QSize(160, 120);
    QTest::newRow("to a third, by uneven steps") << false << QSize(533, 400);
    QTest::newRow("by one pixel") << false << QSize(1599, 1199);
    QTest::newRow("to a quarter only in height") << false << QSize(1600, 300);
    QTest::newRow("interlaced, to a tenth") << true << QSize(160, 120);
    QTest::newRow("interlaced, to a third") << true << QSize(533, 400);
}

void TestPngDecoder::largePictureReduced() {
    QFETCH(bool, interlaced);
    QFETCH(QSize, target);
    const QSize size(1600, 1200);
    // Red and green give the position; blue holds the quarter the pixel
    // lies in, so that a band of rows or columns out of place shows.
    const PngSample sample = [size](int x, int y) {
        const auto level = [](double v) { return quint16(std::lround(v * 65535)); };
        const bool right = x >= size.width() / 2, bottom = y >= size.height() / 2;
        return QRgba64::fromRgba64(level(double(x) / (size.width() - 1)),
                                   level(double(y) / (size.height() - 1)),
                                   level((right ? 1 : 0) * 0.5 + (bottom ? 0.5 : 0)), 65535);
    };
    const QByteArray file =
        pngEncoded(size.width(), size.height(), {PNG_COLOR_TYPE_RGB, 16, interlaced}, sample);
    QVERIFY(!file.isEmpty());
    QImage image;
    QString error;
    QVERIFY2(PngDecoder::decode(file, target, &image, &error), qPrintable(error));
    QCOMPARE(image.size(), target);
    const double sx = double(size.width()) / target.width();
    const double sy = double(size.height()) / target.height();
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            // The centre of the area the pixel covers, in stored pixels.
            const double cx = (x + 0.5) * sx - 0.5, cy = (y + 0.5) * sy - 0.5;
            const QRgb p = image.pixel(x, y);
            const double red = cx * 255 / (size.width() - 1);
            const double green = cy * 255 / (size.height() - 1);
            if (std::abs(qRed(p) - red) > 1.5 || std::abs(qGreen(p) - green) > 1.5)
                QVERIFY2(false,
                         qPrintable(QStringLiteral("at %1,%2: %3").arg(x).arg(y).arg(p, 8, 16)));
            // Inside a quarter, away from its edges, blue is the quarter's.
            const bool nearEdge = std::abs(cx - size.width() / 2) < sx + 1 ||
                                  std::abs(cy - size.height() / 2) < sy + 1;
            if (!nearEdge) {
                const int quarter =
                    (cx > size.width() / 2 ? 1 : 0) + (cy > size.height() / 2 ? 1 : 0) * 2;
                const int blue = int(std::lround((quarter % 2) * 127.5 + (quarter / 2) * 127.5));
                if (std::abs(qBlue(p) - blue) > 1)
                    QVERIFY2(
                        false,
                        qPrintable(QStringLiteral("at %1,%2: %3").arg(x).arg(y).arg(p, 8, 16)));
            }
        }
    }
}

void TestPngDecoder::damagedFilesFail_data() {
    QTest::addColumn<QByteArray>("file");
    const Gradient gradient{64, 48, false};
    const QByteArray png = pngEncoded(64, 48, {}, gradient);
    const QByteArray interlaced = pngEncoded(64, 48, {PNG_COLOR_TYPE_RGB, 8, true}, gradient);
    QTest::newRow("cut short") << png.left(png.size() / 2);
    QTest::newRow("interlaced, cut short") << interlaced.left(interlaced.size() / 2);
    QTest::newRow("header only") << png.left(33);
    QTest::newRow("announcing 60000 x 60000") << pngAnnouncing(png, 60000, 60000);
    QTest::newRow("announcing 0 x 48") << pngAnnouncing(png, 0, 48);
    QByteArray corrupt = png;
    corrupt[png.size() / 2] = char(~corrupt[png.size() / 2]);
    QTest::newRow("damaged in the middle") << corrupt;
    QTest::newRow("no PNG") << QByteArray(100, 'x');
    QTest::newRow("nothing") << QByteArray();
}

void TestPngDecoder::damagedFilesFail() {
    QFETCH(QByteArray, file);
    for (const QSize target : {QSize(), QSize(16, 12)}) {
        QImage image;
        QString error;
        QVERIFY(!PngDecoder::decode(file, target, &image, &error));
        QVERIFY(image.isNull());
        QVERIFY(!error.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestPngDecoder)
#include "tst_PngDecoder.moc"
