// GIF pictures decoded row by row: the first frame laid on its screen as a
// viewer shows it (placed, cut at the screen's edge, transparent pixels and
// the uncovered screen white, interlaced rows in their places, its own
// colour table or the global one), at full size and reduced, where each
// shown pixel is the average of the area it covers; damaged, cut short and
// forged files fail without costing what they announce.

#include "images/GifDecoder.h"
#include "images/QtImageDecoder.h"
#include "support/GifFixtures.h"
#include "support/ImageDifference.h"
#include "support/PictureFixtures.h"
#include "util/Errors.h"

#include <QTest>

#include <cmath>

using namespace velkar;
using namespace velkar::test;

Q_DECLARE_METATYPE(velkar::test::GifFrame)

namespace {

// A table of 256 colours: red climbs with the index's low four bits, green
// with its high four, blue alternates, so that a pixel taken from the wrong
// index or the wrong table shows.
QList<QRgb> ramp(int blue) {
    QList<QRgb> colours;
    for (int i = 0; i < 256; ++i)
        colours.append(qRgb((i % 16) * 17, (i / 16) * 17, (i % 2) ? blue : 255 - blue));
    return colours;
}

// Indexes that change smoothly from left to right (low bits) and top to
// bottom (high bits), so that the pixel a decoder puts at x, y tells where
// it came from.
QImage indexes(QSize size, const QList<QRgb>& colours = {}) {
    QImage image(size, QImage::Format_Indexed8);
    image.setColorTable(colours.isEmpty() ? ramp(0) : colours);
    for (int y = 0; y < size.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x)
            row[x] = uchar((x * 16 / size.width()) + 16 * (y * 16 / size.height()));
    }
    return image;
}

GifFrame frameOf(QSize size, QPoint at = {}) {
    GifFrame frame;
    frame.indexes = indexes(size);
    frame.at = at;
    return frame;
}

} // namespace

class TestGifDecoder : public QObject {
    Q_OBJECT
private slots:
    void firstFrameOnItsScreen_data();
    void firstFrameOnItsScreen();
    void damagedFilesFail_data();
    void damagedFilesFail();
};

void TestGifDecoder::firstFrameOnItsScreen_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QList<QRgb>>("global");
    QTest::addColumn<QList<GifFrame>>("frames");
    const QList<QRgb> global = ramp(0);
    // A third of it is a whole number of pixels in both sides.
    const QSize size(75, 48);

    QTest::newRow("one frame filling the screen") << size << global << QList{frameOf(size)};
    {
        // 39 rows: the last passes end short of a whole group of eight.
        GifFrame interlaced = frameOf(QSize(75, 39));
        interlaced.interlaced = true;
        QTest::newRow("interlaced") << QSize(75, 39) << global << QList{interlaced};
    }
    {
        GifFrame transparent = frameOf(size);
        transparent.transparent = 17;
        QTest::newRow("transparent colour shows white") << size << global << QList{transparent};
    }
    QTest::newRow("frame at an offset on a larger screen")
        << QSize(90, 60) << global << QList{frameOf(QSize(40, 25), QPoint(31, 17))};
    {
        GifFrame own = frameOf(size);
        own.indexes = indexes(size, ramp(200));
        own.ownColours = true;
        QTest::newRow("the frame's own colour table") << size << global << QList{own};
        QTest::newRow("the frame's own colour table, no global one")
            << size << QList<QRgb>() << QList{own};
    }
    {
        // Indexes up to 255 in a table of 8.
        QTest::newRow("indexes past a short table show black")
            << size << global.mid(0, 5) << QList{frameOf(size)};
    }
    QTest::newRow("animated: the first frame only")
        << size << global
        << QList{frameOf(QSize(30, 30), QPoint(3, 4)), frameOf(size), frameOf(QSize(10, 10))};
    QTest::newRow("frame reaching past the screen's edges is cut")
        << QSize(60, 45) << global << QList{frameOf(QSize(50, 40), QPoint(30, 21))};
    {
        GifFrame interlaced = frameOf(QSize(60, 50), QPoint(5, 9));
        interlaced.interlaced = true;
        QTest::newRow("interlaced frame cut at the screen's bottom")
            << QSize(75, 48) << global << QList{interlaced};
    }
    QTest::newRow("frame bigger than its screen")
        << QSize(45, 30) << global << QList{frameOf(QSize(75, 48))};
    QTest::newRow("frame wholly off the screen")
        << size << global << QList{frameOf(QSize(10, 10), QPoint(200, 3))};
    {
        GifFrame both = frameOf(QSize(600, 401), QPoint(0, 1));
        both.interlaced = true;
        both.transparent = 40;
        QTest::newRow("large, interlaced and transparent")
            << QSize(600, 402) << global << QList{both};
    }
}

void TestGifDecoder::firstFrameOnItsScreen() {
    QFETCH(QSize, screen);
    QFETCH(QList<QRgb>, global);
    QFETCH(QList<GifFrame>, frames);
    const QByteArray file = gifWritten(screen, global, frames);
    QVERIFY(!file.isEmpty());
    const QImage expected = gifShown(screen, global, frames.first());

    QCOMPARE(GifDecoder::readSize(file), screen);
    QImage full;
    QString error;
    QVERIFY2(GifDecoder::decode(file, QSize(), &full, &error), qPrintable(error));
    QCOMPARE(full.format(), QImage::Format_RGB888);
    QCOMPARE(full.size(), screen);
    QCOMPARE(largestDifference(full, expected), 0);

    // As the picture area decodes it: the format named by the extension.
    QCOMPARE(QtImageDecoder::readSize(file, "gif"), screen);
    QImage viaKinds;
    QVERIFY2(QtImageDecoder::decode(file, "gif", screen, &viaKinds, &error), qPrintable(error));
    QCOMPARE(viaKinds, full);

    // Reduced to a third: each pixel the average of the area it covers, as
    // Qt's smooth scaling gives it.
    const QSize third = screen / 3;
    QImage reduced;
    QVERIFY2(GifDecoder::decode(file, third, &reduced, &error), qPrintable(error));
    QCOMPARE(reduced.size(), third);
    QCOMPARE(reduced.format(), QImage::Format_RGB32);
    const QImage scaled = expected.scaled(third, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY2(largestDifference(reduced, scaled) <= 3,
             qPrintable(QString::number(largestDifference(reduced, scaled))));
}

void TestGifDecoder::damagedFilesFail_data() {
    QTest::addColumn<QByteArray>("file");
    const QSize size(64, 48);
    const QList<QRgb> global = ramp(0);
    const QByteArray good = gifWritten(size, global, {frameOf(size)});
    // The pixels begin after the header (13 bytes), the table (768) and
    // the frame's descriptor (10) and code size (1).
    const int pixelsAt = 13 + 768 + 10 + 1;
    QTest::newRow("cut short in the pixels") << good.left((good.size() + pixelsAt) / 2);
    QTest::newRow("cut short in the colour table") << good.left(13 + 100);
    QTest::newRow("cut short before the frame") << good.left(13 + 768);
    QTest::newRow("header only") << good.left(6);
    QTest::newRow("screen announcing 60000 x 60000") << gifAnnouncing(good, 60000, 60000);
    // The screen is small; only the frame asks for 3.6 gigapixels.
    const auto frameAnnouncing = [](QByteArray gif) {
        for (const int at : {13 + 768 + 5, 13 + 768 + 7}) {
            gif[at] = char(60000 & 0xff);
            gif[at + 1] = char(60000 >> 8);
        }
        return gif;
    };
    QTest::newRow("frame announcing 60000 x 60000") << frameAnnouncing(good);
    QTest::newRow("interlaced frame announcing 60000 x 60000")
        << frameAnnouncing(gifWritten(size, global, {GifFrame{indexes(size), {}, true}}));
    QTest::newRow("screen of no size") << gifAnnouncing(good, 0, 0);
    QTest::newRow("no frame") << gifWritten(size, global, {});
    {
        // giflib writes no frame without colours: the frame's own table
        // (the descriptor's flags at 22, its 768 bytes after them) taken out.
        GifFrame own = frameOf(size);
        own.ownColours = true;
        const QByteArray withOwn = gifWritten(size, {}, {own});
        QTest::newRow("no colour table")
            << withOwn.left(22) + char(withOwn[22] & 0x78) + withOwn.mid(23 + 768);
    }
    {
        // A code past the table's end where the pixels begin.
        QByteArray damaged = good;
        damaged[pixelsAt + 1] = char(0xff);
        damaged[pixelsAt + 2] = char(0xff);
        QTest::newRow("damaged pixel codes") << damaged;
    }
    QTest::newRow("no GIF") << QByteArray(100, 'x');
    QTest::newRow("nothing") << QByteArray();
}

void TestGifDecoder::damagedFilesFail() {
    QFETCH(QByteArray, file);
    QVERIFY(!file.isEmpty() || QByteArray(QTest::currentDataTag()) == "nothing");
    for (const QSize target : {QSize(), QSize(16, 12)}) {
        QImage image;
        QString error;
        QVERIFY(!GifDecoder::decode(file, target, &image, &error));
        QVERIFY(image.isNull());
        QVERIFY(!error.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestGifDecoder)
#include "tst_GifDecoder.moc"
