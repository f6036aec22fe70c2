// A video in the picture area: its poster frame prefetched and shown from
// the cache like the next picture, fitted, named in the status panel with
// its length, size and codec; a clip that is no clip shows the text of a
// file that does not load.

#include "app/PictureArea.h"
#include "core/StatusSink.h"
#include "core/StatusTexts.h"
#include "images/PictureSettings.h"
#include "support/JpegFixtures.h"
#include "support/VideoFixtures.h"
#include "support_PictureArea.h"

#include <QFileInfo>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

using namespace velkar;
using namespace velkar::test;

class TestPictureAreaVideo : public PictureAreaTestBase {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!hasFfmpeg())
            QSKIP("the ffmpeg program makes the clips");
    }
    void posterIsPrefetchedFittedAndNamed();
    void falseClipShowsTheFailedLoadText();
};

void TestPictureAreaVideo::posterIsPrefetchedFittedAndNamed() {
    makeArea();
    QVERIFY(writeFile(path("a.jpg"), encodeJpeg(200, 100)));
    const QString made =
        makeClip(m_dir->path(), "b.mov", 640, 480, 2.0, {"-c:v", "libx264", "-g", "100"});
    QVERIFY2(made.isEmpty(), qPrintable(made));
    PictureSettings fit;
    fit.scale = FitToWindowScale;
    m_area->loadPicture(path("a.jpg"), fit);
    m_area->prefetch({path("b.mov")}, fit);
    paint();
    QTRY_VERIFY(!m_area->isPrefetching());
    QVERIFY(m_area->isCached(path("b.mov"), fit));

    m_area->loadPicture(path("b.mov"), fit);
    QTRY_COMPARE(m_area->cacheHits(), 1);
    QVERIFY(!m_area->isDecoding());
    const Picture& picture = m_area->picture();
    QVERIFY(picture.isVideo());
    QCOMPARE(picture.fullSize(), QSize(640, 480));
    QVERIFY(picture.isFitted());
    QVERIFY(picture.image().width() <= 320 && picture.image().height() <= 240);
    // The first frame, upright.
    const QList<QColor> quadrants = quadrantColours(picture.image());
    const QList<QColor> upright{Qt::red, Qt::green, Qt::blue, Qt::white};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(nearColour(quadrants[i], upright[i]), qPrintable(quadrants[i].name()));
    QLocale grouped(QLocale::C);
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);
    const QString size = grouped.toString(QFileInfo(path("b.mov")).size());
    const QString shown = m_sink.panelText(StatusSink::Panel::Picture);
    QVERIFY2(shown.startsWith(QStringLiteral("b.mov (%1byte)[").arg(size)), qPrintable(shown));
    QVERIFY2(shown.endsWith(QStringLiteral("] 動画 0:02 640x480 H.264")), qPrintable(shown));
    // Marked on the picture as a clip, with its length; a picture after it
    // is not.
    QVERIFY(m_area->isVideoMarked());
    QCOMPARE(m_area->videoMarkText(), QStringLiteral("0:02"));
    m_area->loadPicture(path("a.jpg"), fit);
    paint();
    QVERIFY(!m_area->isVideoMarked());
}

void TestPictureAreaVideo::falseClipShowsTheFailedLoadText() {
    makeArea();
    QVERIFY(writeFile(path("photo.mp4"), encodeJpeg(200, 100)));
    QSignalSpy errorReports(m_area.get(), &PictureArea::decodeFailed);
    m_area->loadPicture(path("photo.mp4"), {});
    paint();
    QCOMPARE(m_sink.panelText(StatusSink::Panel::Message), statusText::cannotReadFile());
    QCOMPARE(errorReports.count(), 0);
    QVERIFY(m_area->picture().image().isNull());
    QVERIFY(!m_area->isVideoMarked());
}

QTEST_MAIN(TestPictureAreaVideo)
#include "tst_PictureAreaVideo.moc"
