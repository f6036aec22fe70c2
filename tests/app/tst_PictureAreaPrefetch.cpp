// The picture area deciding ahead: prefetch, the cache of decoded pictures, and the prefetch the
// user caught up with.

#include "app/PictureArea.h"
#include "core/StatusSink.h"
#include "core/StatusTexts.h"
#include "images/PictureFit.h"
#include "images/PictureLoader.h"
#include "support/JpegFixtures.h"
#include "support/ManualClock.h"
#include "support/PictureFixtures.h"
#include "support_PictureArea.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMutex>
#include <QScrollBar>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <jerror.h>

using namespace velkar;
using namespace velkar::test;

// Checks that a PictureArea decodes pictures ahead through prefetch, keeps them in a cache keyed
// by path and settings, and shows a later loadPicture from that cache without a new decode;
// cacheHits counts each such load. Each test builds the area with makeArea, writes fixture files,
// usually loads a shown picture first, prefetches others, waits until isPrefetching is false and
// then loads one of them. Other tests cover a load that catches up with a running prefetch, how
// many prefetches run side by side, inputs that make a prefetched picture stale, non-JPEG kinds
// with their status text, and a truncated PNG.
class TestPictureAreaPrefetch : public PictureAreaTestBase {
    Q_OBJECT
private slots:
    void prefetchedPictureIsShownWithoutADecode();
    void keyForThePictureBeingPrefetchedWaitsForThatDecode();
    void picturesDecodingOnEveryCoreArePrefetchedOneByOne_data();
    void picturesDecodingOnEveryCoreArePrefetchedOneByOne();
    void changesAfterThePrefetchAreDecodedAgain_data();
    void changesAfterThePrefetchAreDecodedAgain();
    void otherKindsArePrefetchedAndNamed_data();
    void otherKindsArePrefetchedAndNamed();
    void otherKindFailingToDecodeShowsTheFailedLoadText();
};

void TestPictureAreaPrefetch::prefetchedPictureIsShownWithoutADecode() {
    makeArea();
    const QByteArray second = encodeJpeg(300, 200, 90, false, JpegKind::Colour, photoSample);
    QVERIFY(writeFile(path("a.jpg"), encodeJpeg(200, 100)));
    QVERIFY(writeFile(path("b.jpg"), second));
    m_area->loadPicture(path("a.jpg"), {});
    m_area->prefetch({path("b.jpg")}, {});
    paint();
    QTRY_VERIFY(!m_area->isPrefetching());
    QVERIFY(m_area->isCached(path("b.jpg"), {}));

    m_area->loadPicture(path("b.jpg"), {});
    // Shown as soon as a worker has found the file unchanged: no decode, no
    // busy cursor, no hidden picture.
    QVERIFY(m_area->pictureView()->isVisible());
    // QTRY because the hit is counted only after a worker has checked the file, while the view is
    // already visible right after loadPicture.
    QTRY_COMPARE(m_area->cacheHits(), 1);
    QVERIFY(!m_area->isDecoding());
    QVERIFY(m_area->pictureView()->isVisible());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(m_area->picture().image(), referenceDecode(second, 1, false, false));
    QVERIFY(m_sink.panelText(StatusSink::Panel::Picture).startsWith(QStringLiteral("b.jpg (")));
    // No status write naming b.jpg may ask for the busy cursor, so even a brief busy state during
    // the worker's check fails here.
    for (const auto& w : m_sink.writes)
        QVERIFY(!(w.text.startsWith(QStringLiteral("b.jpg")) && w.busyCursor));

    // One step back is instant too.
    m_area->loadPicture(path("a.jpg"), {});
    // a.jpg was never prefetched, only shown, so a second hit proves the shown picture was kept in
    // the cache as well.
    QTRY_COMPARE(m_area->cacheHits(), 2);
    QVERIFY(!m_area->isDecoding());
    QVERIFY(m_sink.panelText(StatusSink::Panel::Picture).startsWith(QStringLiteral("a.jpg (")));

    // Dropped: decoded again.
    m_area->dropCache();
    m_area->loadPicture(path("b.jpg"), {});
    // Checked straight after loadPicture: with the cache dropped, the decode has already started
    // when the call returns, and the count stays at 2.
    QVERIFY(m_area->isDecoding());
    paint();
    QCOMPARE(m_area->cacheHits(), 2);
}

// A load of the very picture a paused prefetch is decoding must wait for that decode instead of
// starting a second one.
void TestPictureAreaPrefetch::keyForThePictureBeingPrefetchedWaitsForThatDecode() {
    // The small picture's decode reads the clock a few times; the prefetch
    // of the large one pauses at the fortieth reading, well inside it.
    GatedClock clock(40);
    makeArea(&clock);
    const QByteArray big = encodeJpeg(1600, 1200, 90, true);
    QVERIFY(writeFile(path("a.jpg"), encodeJpeg(64, 48)));
    QVERIFY(writeFile(path("big.jpg"), big));
    m_area->loadPicture(path("a.jpg"), {});
    m_area->prefetch({path("big.jpg")}, {});
    // The prefetch starts once the shown picture is decoded.
    QTRY_VERIFY(!m_area->isDecoding());
    // Holds until the prefetch's worker reaches the fortieth reading, so the load below lands in
    // the middle of its decode.
    QVERIFY(clock.waitUntilPaused());
    QVERIFY(m_area->isPrefetching());

    m_area->loadPicture(path("big.jpg"), {});
    // While it waits, the area behaves as for a fresh decode: view hidden, override cursor set.
    QVERIFY(m_area->isDecoding());
    QVERIFY(m_area->pictureView()->isHidden());
    QVERIFY(QApplication::overrideCursor());
    clock.resume();
    paint();
    // The prefetch went on to the end; nothing decoded the picture again.
    QCOMPARE(clock.readingsByOthersSincePause(), 0);
    QCOMPARE(m_area->cacheHits(), 0);
    QCOMPARE(m_area->picture().image(), referenceDecode(big, 1, false, false));
    QVERIFY(m_sink.panelText(StatusSink::Panel::Picture).startsWith(QStringLiteral("big.jpg (")));
    QVERIFY(m_area->pictureView()->isVisible());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// sideBySide is how many prefetches run at once right after prefetch returns: two for two JPEGs,
// one whenever a HEIC is in the list, in either order.
void TestPictureAreaPrefetch::picturesDecodingOnEveryCoreArePrefetchedOneByOne_data() {
    QTest::addColumn<QStringList>("ahead");
    QTest::addColumn<int>("sideBySide");
    QTest::newRow("two JPEG photos") << QStringList{"b.jpg", "c.jpg"} << 2;
    QTest::newRow("two HEIC photos") << QStringList{"x.heic", "y.heic"} << 1;
    QTest::newRow("a JPEG, then a HEIC") << QStringList{"b.jpg", "x.heic"} << 1;
    QTest::newRow("a HEIC, then a JPEG") << QStringList{"x.heic", "b.jpg"} << 1;
}

void TestPictureAreaPrefetch::picturesDecodingOnEveryCoreArePrefetchedOneByOne() {
    QFETCH(QStringList, ahead);
    QFETCH(int, sideBySide);
    makeArea();
    const QByteArray heic = heifEncoded({quadrants(96, 64)}, heif_compression_HEVC);
    QVERIFY(!heic.isEmpty());
    QVERIFY(writeFile(path("a.jpg"), encodeJpeg(64, 48)));
    QVERIFY(writeFile(path("b.jpg"), encodeJpeg(400, 300)));
    QVERIFY(writeFile(path("c.jpg"), encodeJpeg(300, 400)));
    QVERIFY(writeFile(path("x.heic"), heic));
    QVERIFY(writeFile(path("y.heic"), heic));
    m_area->loadPicture(path("a.jpg"), {});
    QTRY_VERIFY(!m_area->isDecoding());

    QStringList paths;
    for (const QString& name : ahead)
        paths << path(name);
    m_area->prefetch(paths, {});
    // A HEIC photo decodes its tiles on every core: beside another decode
    // the nearest picture would be ready no sooner than the one after it.
    QCOMPARE(m_area->runningPrefetches(), sideBySide);
    QTRY_VERIFY(!m_area->isPrefetching());
    for (const QString& p : paths)
        QVERIFY(m_area->isCached(p, {}));
}

// Each row changes one input after b.jpg was prefetched with s, so the following load must miss
// the cache and decode again.
void TestPictureAreaPrefetch::changesAfterThePrefetchAreDecodedAgain_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("file rewritten") << "file";
    QTest::newRow("scale") << "scale";
    QTest::newRow("gray") << "gray";
    QTest::newRow("window size in fit mode") << "area";
}

void TestPictureAreaPrefetch::changesAfterThePrefetchAreDecodedAgain() {
    QFETCH(QString, change);
    makeArea();
    QVERIFY(writeFile(path("a.jpg"), encodeJpeg(200, 100)));
    QVERIFY(writeFile(path("b.jpg"), encodeJpeg(400, 300)));
    PictureSettings s;
    // Only the area row fits to the window, since only then does the area's size feed into the
    // decode.
    if (change == "area")
        s.scale = FitToWindowScale;
    m_area->loadPicture(path("a.jpg"), s);
    m_area->prefetch({path("b.jpg")}, s);
    paint();
    QTRY_VERIFY(!m_area->isPrefetching());
    QVERIFY(m_area->isCached(path("b.jpg"), s));

    QByteArray expected = encodeJpeg(400, 300);
    int denominator = 1;
    if (change == "file") {
        // Other content, other size, other time: the prefetched picture is stale.
        expected = encodeJpeg(360, 240, 70, false, JpegKind::Colour, photoSample);
        QVERIFY(writeFile(path("b.jpg"), expected));
    } else if (change == "scale") {
        // The reference for scale 1 is decoded with denominator 2.
        s.scale = 1;
        denominator = 2;
    } else if (change == "gray") {
        s.grayScale = true;
    } else {
        // Growing the area by 40x30 changes the fitted size for the new viewport.
        m_area->resize(m_area->size() + QSize(40, 30));
    }
    m_area->loadPicture(path("b.jpg"), s);
    QVERIFY(m_area->isDecoding());
    paint();
    QCOMPARE(m_area->cacheHits(), 0);
    // For the fit row only the size is compared, against the fit of 400x300 into the enlarged
    // viewport.
    if (change == "area") {
        QCOMPARE(m_area->picture().image().size(),
                 fittedSize(QSize(400, 300), m_area->viewport()->size()));
    } else {
        QImage shown = m_area->picture().image();
        const QImage reference = referenceDecode(expected, denominator, false, s.grayScale);
        QCOMPARE(shown, reference);
    }
}

// kindText is what follows the name and byte count in the picture panel: empty for PNG and HEIC,
// the row's text for a DNG that wraps a JPEG preview; the HEIC row exists only when HEVC can be
// encoded.
void TestPictureAreaPrefetch::otherKindsArePrefetchedAndNamed_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("kindText"); // after the name and size
    const QImage picture = quadrants(300, 200);
    QTest::newRow("PNG") << "b.png" << qtEncoded(picture, "png") << QString();
    if (canEncode(heif_compression_HEVC))
        QTest::newRow("HEIC") << "b.heic" << heifEncoded({picture}, heif_compression_HEVC)
                              << QString();
    QTest::newRow("RAW: named as a preview")
        << "b.dng" << minimalDng(qtEncoded(picture, "jpeg"), picture.size())
        << QStringLiteral(" RAW ﾌﾟﾚﾋﾞｭｰ");
}

void TestPictureAreaPrefetch::otherKindsArePrefetchedAndNamed() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, kindText);
    makeArea();
    QVERIFY(writeFile(path("a.jpg"), encodeJpeg(200, 100)));
    QVERIFY(writeFile(path(name), content));
    m_area->loadPicture(path("a.jpg"), {});
    m_area->prefetch({path(name)}, {});
    paint();
    QTRY_VERIFY(!m_area->isPrefetching());
    QVERIFY(m_area->isCached(path(name), {}));

    m_area->loadPicture(path(name), {});
    QTRY_COMPARE(m_area->cacheHits(), 1);
    QVERIFY(!m_area->isDecoding());
    QCOMPARE(m_area->picture().image().size(), QSize(300, 200));
    QCOMPARE(cornerColours(m_area->picture().image()), QByteArray("RGWB"));
    // The C locale omits group separators by default; DefaultNumberOptions turns them on, so 12345
    // bytes is written "12,345".
    QLocale grouped(QLocale::C);
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);
    QCOMPARE(m_sink.panelText(StatusSink::Panel::Picture),
             name + " (" + grouped.toString(qint64(content.size())) + "byte)" + kindText);
}

// Half a PNG file cannot be decoded; this must give the cannot-read text, not a decodeFailed
// report.
void TestPictureAreaPrefetch::otherKindFailingToDecodeShowsTheFailedLoadText() {
    makeArea();
    const QByteArray png = qtEncoded(quadrants(300, 200), "png");
    QVERIFY(writeFile(path("cut.png"), png.left(png.size() / 2)));
    QSignalSpy errorReports(m_area.get(), &PictureArea::decodeFailed);
    m_area->loadPicture(path("cut.png"), {});
    paint();
    // Not an error report as for a damaged JPEG: the text of a file that
    // does not load, over a blank picture.
    QCOMPARE(m_sink.panelText(StatusSink::Panel::Message), statusText::cannotReadFile());
    QCOMPARE(errorReports.count(), 0);
    QVERIFY(m_area->picture().image().isNull());
    // (150, 100) is the centre of where the 300x200 picture would be drawn; white there shows that
    // nothing was drawn.
    QCOMPARE(m_area->pictureView()->grab().toImage().pixel(150, 100), qRgb(255, 255, 255));
}

QTEST_MAIN(TestPictureAreaPrefetch)
#include "tst_PictureAreaPrefetch.moc"
