// TIFF pictures decoded a band of rows at a time: each layout Qt writes
// gives the colours Qt's own reader gives, laid on white, at full size and
// turned by every orientation; reduced, each shown pixel is the average of
// the area it covers and a large picture keeps every pixel in its place.

#include "images/QtImageDecoder.h"
#include "images/TiffDecoder.h"
#include "support/ImageDifference.h"
#include "support/PictureFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <vector>

#include <tiffio.h>

using namespace velkar;
using namespace velkar::test;

namespace {

// Red climbs from left to right, green from top to bottom; blue and alpha
// change in blocks, so that a pixel out of place shows.
QImage gradient(QSize size, bool withAlpha) {
    QImage image(size, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qRgba(x * 255 / std::max(1, size.width() - 1),
                                 y * 255 / std::max(1, size.height() - 1),
                                 ((x / 8 + 2 * (y / 8)) % 4) * 85,
                                 withAlpha && (x / 8 + y / 8) % 2 ? 100 : 255));
    return image;
}

QByteArray tiffOf(const QImage& image, QImageIOHandler::Transformations turn = {},
                  int compression = 0) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setTransformation(turn);
    writer.setCompression(compression);
    return writer.write(image) ? bytes : QByteArray();
}

// image (opaque) as an RGB file written by libtiff itself, in layouts Qt's
// writer never makes: tiles of tile x tile pixels when tile is above 0,
// otherwise strips of rowsPerStrip rows; LZW-compressed.
QByteArray libtiffWritten(const QImage& image, int tile, int rowsPerStrip) {
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("t.tif")).toLocal8Bit();
    TIFF* tiff = TIFFOpen(path.constData(), "w");
    if (!tiff)
        return QByteArray();
    const int w = image.width(), h = image.height();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_LZW));
    const auto rgb = [&](int x, int y, uchar* to) {
        const QRgb p = x < w && y < h ? image.pixel(x, y) : 0;
        to[0] = uchar(qRed(p));
        to[1] = uchar(qGreen(p));
        to[2] = uchar(qBlue(p));
    };
    bool written = true;
    if (tile > 0) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, uint32_t(tile));
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, uint32_t(tile));
        std::vector<uchar> buffer(size_t(tile) * tile * 3);
        for (int ty = 0; ty < h; ty += tile)
            for (int tx = 0; tx < w; tx += tile) {
                for (int y = 0; y < tile; ++y)
                    for (int x = 0; x < tile; ++x)
                        rgb(tx + x, ty + y, &buffer[size_t(y * tile + x) * 3]);
                written = written &&
                          TIFFWriteTile(tiff, buffer.data(), uint32_t(tx), uint32_t(ty), 0, 0) >= 0;
            }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(rowsPerStrip));
        std::vector<uchar> row(size_t(w) * 3);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                rgb(x, y, &row[size_t(x) * 3]);
            written = written && TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) >= 0;
        }
    }
    TIFFClose(tiff);
    QFile file(QString::fromLocal8Bit(path));
    return written && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What Qt's own reader makes of file, upright, laid on white.
QImage qtReference(const QByteArray& file) {
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "tiff");
    reader.setAutoTransform(true);
    const QImage read = reader.read();
    QImage opaque(read.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter(&opaque).drawImage(0, 0, read);
    return opaque;
}

// Wider than a band of 4 MB holds in 1,200 rows.
const QSize LargeSize(1600, 1200);

} // namespace

class TestTiffDecoder : public QObject {
    Q_OBJECT
private slots:
    void asQtReadsIt_data();
    void asQtReadsIt();
    void largePictureReduced_data();
    void largePictureReduced();
    void damagedFilesFail_data();
    void damagedFilesFail();
};

void TestTiffDecoder::asQtReadsIt_data() {
    QTest::addColumn<QByteArray>("file");
    // A third of it is a whole number of pixels in both sides.
    const QSize size(75, 48);
    const QImage rgb = gradient(size, false);
    QTest::newRow("RGB") << tiffOf(rgb);
    QTest::newRow("RGB, LZW") << tiffOf(rgb, {}, 1);
    QTest::newRow("RGBA") << tiffOf(gradient(size, true));
    QTest::newRow("RGBA of 16 bits")
        << tiffOf(gradient(size, true).convertToFormat(QImage::Format_RGBA64));
    QTest::newRow("grey") << tiffOf(rgb.convertToFormat(QImage::Format_Grayscale8));
    QTest::newRow("grey of 16 bits") << tiffOf(rgb.convertToFormat(QImage::Format_Grayscale16));
    QTest::newRow("tiles of 16 x 16") << libtiffWritten(rgb, 16, 0);
    QTest::newRow("one strip") << libtiffWritten(rgb, 0, size.height());
    QTest::newRow("strips of 7 rows") << libtiffWritten(rgb, 0, 7);
    QTest::newRow("palette") << tiffOf(rgb.convertToFormat(QImage::Format_Indexed8));
    QTest::newRow("black and white") << tiffOf(rgb.convertToFormat(QImage::Format_Mono));
    const struct {
        const char* name;
        QImageIOHandler::Transformations turn;
    } turns[] = {
        {"mirrored", QImageIOHandler::TransformationMirror},
        {"upside down", QImageIOHandler::TransformationRotate180},
        {"turned a quarter", QImageIOHandler::TransformationRotate90},
        {"turned three quarters", QImageIOHandler::TransformationRotate270},
        {"turned a quarter and mirrored", QImageIOHandler::TransformationMirrorAndRotate90},
        {"turned a quarter and flipped", QImageIOHandler::TransformationFlipAndRotate90},
    };
    for (const auto& t : turns)
        QTest::newRow(t.name) << tiffOf(rgb, t.turn);
}

void TestTiffDecoder::asQtReadsIt() {
    QFETCH(QByteArray, file);
    QVERIFY(!file.isEmpty());
    const QImage reference = qtReference(file);
    QVERIFY(!reference.isNull());
    QCOMPARE(QtImageDecoder::readSize(file, "tiff"), reference.size());
    QImage full;
    QString error;
    QVERIFY2(TiffDecoder::decode(file, reference.size(), &full, &error), qPrintable(error));
    QCOMPARE(full.format(), QImage::Format_RGB32);
    QCOMPARE(full.size(), reference.size());
    QVERIFY2(largestDifference(full, reference) <= 1,
             qPrintable(QString::number(largestDifference(full, reference))));

    // Reduced to a third: each pixel the average of the area it covers, as
    // Qt's smooth scaling gives it.
    const QSize third = reference.size() / 3;
    QImage reduced;
    QVERIFY2(TiffDecoder::decode(file, third, &reduced, &error), qPrintable(error));
    QCOMPARE(reduced.size(), third);
    const QImage scaled = reference.scaled(third, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY2(largestDifference(reduced, scaled) <= 3,
             qPrintable(QString::number(largestDifference(reduced, scaled))));
}

void TestTiffDecoder::largePictureReduced_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("target");
    const QImage picture = gradient(LargeSize, false);
    const QByteArray qtWritten = tiffOf(picture, {}, 1);
    QTest::newRow("to a tenth") << qtWritten << QSize(160, 120);
    QTest::newRow("to a third, by uneven steps") << qtWritten << QSize(533, 400);
    QTest::newRow("by one pixel") << qtWritten << QSize(1599, 1199);
    // Taller than a band: read a band at a time from the strip's start.
    QTest::newRow("one strip, to a third")
        << libtiffWritten(picture, 0, LargeSize.height()) << QSize(533, 400);
    QTest::newRow("tiles of 256, to a third") << libtiffWritten(picture, 256, 0) << QSize(533, 400);
}

void TestTiffDecoder::largePictureReduced() {
    QFETCH(QByteArray, file);
    QFETCH(QSize, target);
    const QSize size = LargeSize;
    QVERIFY(!file.isEmpty());
    QImage image;
    QString error;
    QVERIFY2(TiffDecoder::decode(file, target, &image, &error), qPrintable(error));
    QCOMPARE(image.size(), target);
    const double sx = double(size.width()) / target.width();
    const double sy = double(size.height()) / target.height();
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            // The centre of the area the pixel covers, in stored pixels.
            const double cx = (x + 0.5) * sx - 0.5, cy = (y + 0.5) * sy - 0.5;
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - cx * 255 / (size.width() - 1)) > 1.5 ||
                std::abs(qGreen(p) - cy * 255 / (size.height() - 1)) > 1.5)
                QVERIFY2(false,
                         qPrintable(QStringLiteral("at %1,%2: %3").arg(x).arg(y).arg(p, 8, 16)));
        }
}

void TestTiffDecoder::damagedFilesFail_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("announcing 60000 x 60000") << tiffAnnouncing(60000, 60000);
    QTest::newRow("header only") << tiffOf(gradient(QSize(64, 48), false)).left(8);
    QTest::newRow("no TIFF") << QByteArray(100, 'x');
    QTest::newRow("nothing") << QByteArray();
}

void TestTiffDecoder::damagedFilesFail() {
    QFETCH(QByteArray, file);
    for (const QSize target : {QSize(), QSize(16, 12)}) {
        QImage image;
        QString error;
        QVERIFY(!TiffDecoder::decode(file, target, &image, &error));
        QVERIFY(image.isNull());
    }
}

QTEST_GUILESS_MAIN(TestTiffDecoder)
#include "tst_TiffDecoder.moc"
