// Videos played in place in the real window: Space plays and pauses the
// current file's clip (a video, or a Live Photo's motion beside its still),
// the arrows seek while it plays, a destination key or Page Down stops it at
// once and does what it always does, Space on a still without motion is the
// box's own, and a clip that cannot be played says so and leaves the window
// as it was. The clips are made by the ffmpeg program for the test.

#include "app/PictureArea.h"
#include "app/SortingConsole.h"
#include "app/VideoPlayer.h"
#include "core/JobEntry.h"
#include "images/VideoPoster.h"
#include "support_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMediaPlayer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

using namespace velkar;
using velkar::test::WindowFixture;

namespace {

// A small clip of seconds, made by ffmpeg; empty when it could not be made.
QString makeClip(const WindowFixture& f, const QString& name, int seconds) {
    const QString path = f.path(name);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc=size=96x64:rate=10:duration=%1").arg(seconds),
                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                  QStringLiteral("yuv420p"), path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return QString();
    return path;
}

// Destinations keep (key k) and maybe; the job: a twelve-second clip, a
// still, a Live Photo (a still with its motion), and a file that only
// claims to be a clip.
struct PlaybackWindow {
    WindowFixture f;
    QString clip, still, live, motion, fake;

    bool start() {
        f.settings({"keep", "maybe"}, {"/keep/", "/maybe/"});
        MainWindow& w = f.start();
        clip = makeClip(f, QStringLiteral("clip.mp4"), 12);
        motion = makeClip(f, QStringLiteral("live.MOV"), 2);
        if (clip.isEmpty() || motion.isEmpty())
            return false;
        still = f.bmp(QStringLiteral("still.bmp"));
        live = f.bmp(QStringLiteral("live.bmp"));
        fake = f.write(QStringLiteral("fake.mp4"), QByteArray("not a video at all", 18));
        JobEntry withMotion(live);
        withMotion.companions = {motion};
        w.job().setEntries({JobEntry(clip), JobEntry(still), withMotion, JobEntry(fake)}, 0);
        f.console().refreshFileBox();
        f.console().goToFile(0);
        f.destinationBox()->setFocus();
        return true;
    }
    MainWindow& window() const { return *f.window; }
    VideoPlayer* player() const { return f.window->findChild<VideoPlayer*>(); }
    void key(int k) const { QTest::keyClick(f.destinationBox(), Qt::Key(k)); }
    qint64 position() const { return player()->player()->position(); }
};

} // namespace

class TestVideoPlayback : public QObject {
    Q_OBJECT

private slots:
    void spacePlaysAndPauses();
    void arrowsSeekWhilePlaying();
    void destinationKeyStopsAndAssigns_data();
    void destinationKeyStopsAndAssigns();
    void spaceOnAStillIsTheBoxs();
    void livePhotoPlaysItsMotion();
    void clipThatCannotPlaySaysSo();
    void clipPlaysAsItsPosterShowsIt_data();
    void clipPlaysAsItsPosterShowsIt();
};

void TestVideoPlayback::spacePlaysAndPauses() {
    PlaybackWindow p;
    QVERIFY(p.start());
    QVERIFY(!p.player()->isActive());
    p.key(Qt::Key_Space);
    QVERIFY(p.player()->isActive());
    QCOMPARE(p.player()->clip(), p.clip);
    QTRY_VERIFY(p.player()->isPlaying());
    QTRY_VERIFY(p.position() > 0);
    p.key(Qt::Key_Space);
    QTRY_VERIFY(!p.player()->isPlaying());
    QVERIFY(p.player()->isActive()); // paused on its frame
    const qint64 paused = p.position();
    QTest::qWait(300);
    QCOMPARE(p.position(), paused);
    p.key(Qt::Key_Space);
    QTRY_VERIFY(p.player()->isPlaying());
    // Nothing was assigned, and the file stayed.
    QCOMPARE(p.window().job().currentIndex(), 0);
    QVERIFY(!p.window().job().isAssigned(0));
}

void TestVideoPlayback::arrowsSeekWhilePlaying() {
    PlaybackWindow p;
    QVERIFY(p.start());
    p.key(Qt::Key_Space);
    QTRY_VERIFY(p.player()->isPlaying());
    const qint64 before = p.position();
    p.key(Qt::Key_Right);
    QTRY_VERIFY(p.position() >= before + 4000);
    const qint64 ahead = p.position();
    p.key(Qt::Key_Left);
    QTRY_VERIFY(p.position() < ahead - 3000);
    QVERIFY(p.player()->isActive());
    QCOMPARE(p.window().job().currentIndex(), 0);
}

void TestVideoPlayback::destinationKeyStopsAndAssigns_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("assigned");
    QTest::newRow("a destination's key") << int(Qt::Key_K) << "/keep/";
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << "";
    QTest::newRow("Delete") << int(Qt::Key_Delete) << "<trash>";
}

void TestVideoPlayback::destinationKeyStopsAndAssigns() {
    QFETCH(int, key);
    QFETCH(QString, assigned);
    PlaybackWindow p;
    QVERIFY(p.start());
    p.key(Qt::Key_Space);
    QTRY_VERIFY(p.player()->isPlaying());
    p.key(key);
    // Stopped at once, with the key done as always.
    QVERIFY(!p.player()->isActive());
    QCOMPARE(p.player()->player()->playbackState(), QMediaPlayer::StoppedState);
    QCOMPARE(p.window().job().assignment(0), assigned);
    QCOMPARE(p.window().job().currentIndex(), 1);
}

void TestVideoPlayback::spaceOnAStillIsTheBoxs() {
    PlaybackWindow p;
    QVERIFY(p.start());
    p.f.console().goToFile(1);
    p.key(Qt::Key_Space);
    QVERIFY(!p.player()->isActive());
    // The box's own Space opened its list; Esc closes it.
    QTRY_VERIFY(p.f.destinationBox()->view()->isVisible());
    QTest::keyClick(p.f.destinationBox()->view(), Qt::Key_Escape);
    QTRY_VERIFY(!p.f.destinationBox()->view()->isVisible());
}

void TestVideoPlayback::livePhotoPlaysItsMotion() {
    PlaybackWindow p;
    QVERIFY(p.start());
    p.f.console().goToFile(2);
    p.key(Qt::Key_Space);
    QCOMPARE(p.player()->clip(), p.motion);
    QTRY_VERIFY(p.player()->isPlaying());
    p.key(Qt::Key_PageUp);
    QVERIFY(!p.player()->isActive());
    QCOMPARE(p.window().job().currentIndex(), 1);
}

void TestVideoPlayback::clipThatCannotPlaySaysSo() {
    PlaybackWindow p;
    QVERIFY(p.start());
    p.f.console().goToFile(3);
    // Its poster could not be read either; the key comes after that says so.
    QTRY_VERIFY(!p.f.pictureArea()->isDecoding());
    QSignalSpy failed(p.player(), &VideoPlayer::failed);
    p.key(Qt::Key_Space);
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY2(
        failed.first().first().toString().startsWith(QStringLiteral("fake.mp4 は再生できません: ")),
        qPrintable(failed.first().first().toString()));
    QVERIFY(!p.player()->isActive());
    QTRY_VERIFY2(p.window()
                     .panelText(StatusSink::Panel::Message)
                     .startsWith(QStringLiteral("fake.mp4 は再生できません")),
                 qPrintable(p.window().panelText(StatusSink::Panel::Message)));
    QCOMPARE(p.window().job().currentIndex(), 3);
}

void TestVideoPlayback::clipPlaysAsItsPosterShowsIt_data() {
    // Remuxed from the 96 x 64 clip. ffmpeg's rotate tag writes a display
    // matrix turning the frame that much counterclockwise; the frames are
    // drawn turned clockwise.
    QTest::addColumn<QStringList>("remux");
    QTest::addColumn<int>("clockwise");
    QTest::addColumn<double>("shape"); // width / height as shown
    QTest::newRow("upright") << QStringList() << int(QVideoFrame::Rotation0) << 1.5;
    QTest::newRow("a portrait clip stored sideways")
        << QStringList{"-metadata:s:v:0", "rotate=90"} << int(QVideoFrame::Rotation270) << 1 / 1.5;
    QTest::newRow("upside down") << QStringList{"-metadata:s:v:0", "rotate=180"}
                                 << int(QVideoFrame::Rotation180) << 1.5;
    QTest::newRow("the other way")
        << QStringList{"-metadata:s:v:0", "rotate=270"} << int(QVideoFrame::Rotation90) << 1 / 1.5;
    // As a camcorder's 1440 x 1080 clip is shown 1920 x 1080: pixels 4:3
    // wide, written in the stream's own header.
    QTest::newRow("wide pixels") << QStringList{"-bsf:v", "h264_metadata=sample_aspect_ratio=4/3"}
                                 << int(QVideoFrame::Rotation0) << 2.0;
}

// A phone stores a portrait clip sideways, the turn in its display matrix,
// and a camcorder may store wide pixels: the clip plays turned and shaped
// as its poster is shown.
void TestVideoPlayback::clipPlaysAsItsPosterShowsIt() {
    QFETCH(QStringList, remux);
    QFETCH(int, clockwise);
    QFETCH(double, shape);
    PlaybackWindow p;
    QVERIFY(p.start());
    const QString made = p.f.path(QStringLiteral("made.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{"-v", "error", "-y", "-i", p.clip, "-c", "copy"} << remux << made);
    QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    const VideoFacts poster = VideoPoster::read(made).facts();
    QCOMPARE(poster.rotation, clockwise);
    QCOMPARE(qRound(100.0 * poster.size.width() / poster.size.height()), qRound(100 * shape));

    p.window().job().setEntries({JobEntry(made)}, 0);
    p.f.console().refreshFileBox();
    p.f.console().goToFile(0);
    p.key(Qt::Key_Space);
    QTRY_VERIFY(p.player()->isPlaying());
    const auto* widget = p.window().findChild<QVideoWidget*>(QStringLiteral("videoView"));
    QVERIFY(widget);
    QTRY_VERIFY(widget->videoSink()->videoFrame().isValid());
    QCOMPARE(int(widget->videoSink()->videoFrame().rotationAngle()), clockwise);
    // Filled edge to edge by the frame, in the picture's shape, fitted.
    const QRect area = p.f.pictureArea()->viewport()->geometry();
    const QRect shown(widget->mapTo(p.f.pictureArea(), QPoint()), widget->size());
    QCOMPARE(widget->aspectRatioMode(), Qt::IgnoreAspectRatio);
    QVERIFY(area.contains(shown));
    QVERIFY(shown.width() == area.width() || shown.height() == area.height());
    QVERIFY2(qAbs(double(shown.width()) / shown.height() - shape) < 0.02,
             qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
}

int main(int argc, char** argv) {
    // As the program does: the FFmpeg back end of Qt Multimedia.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QApplication app(argc, argv);
    TestVideoPlayback test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_VideoPlayback.moc"
