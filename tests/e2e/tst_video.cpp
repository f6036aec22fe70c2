// A video played in place with the real program on a real display: Space
// plays the clip over the picture area, a destination key stops it at once,
// assigns it and shows the next file, and the job saved says so. Where the
// display has no sound device the clip plays without sound.

#include "support_e2e.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

using velkar::e2e::crlfLines;
using velkar::e2e::Desktop;
using velkar::e2e::quoted;
using velkar::e2e::readFile;
using velkar::e2e::waitUntil;

class TestVideo : public QObject {
    Q_OBJECT

private slots:
    void init() { d = velkar::e2e::startDesktop(); }
    void cleanup() {
        if (QTest::currentTestFailed())
            d->reportFailure(QString::fromLatin1(QTest::currentTestFunction()));
        d.reset();
    }
    void spacePlaysAndAKeyStopsAndAssigns();

private:
    std::unique_ptr<Desktop> d;
};

void TestVideo::spacePlaysAndAKeyStopsAndAssigns() {
    const QString keep = d->makeFolder(QStringLiteral("sorted/keep"));
    d->writeSettings({QStringLiteral("keep")}, {keep});
    // Ten seconds: red for the first, the poster, then green while it
    // plays; then a grey still.
    const QString clip = d->work(QStringLiteral("in/clip.mp4"));
    d->makeFolder(QStringLiteral("in"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("color=c=0x00ff00:size=320x240:rate=10:duration=10,"
                                 "drawbox=x=0:y=0:w=iw:h=ih:color=red:t=fill:enable='lt(t\\,1)'"),
                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                  QStringLiteral("yuv420p"), clip});
    QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    const QString still = d->writeJpeg(QStringLiteral("in/still.jpg"), Qt::gray);
    const QString job = d->writeFile(QStringLiteral("job.KVX"), crlfLines({clip, still}));

    QProcess* program = d->startVelkar({job});
    QVERIFY(program->state() == QProcess::Running);
    const QString window = d->waitForWindow(QStringLiteral("^job\\.KVX - VELKAR$"));
    QVERIFY2(!window.isEmpty(), qPrintable(d->lastError()));

    // Space: the clip plays over the picture area, green on the screen.
    QVERIFY2(d->keys(window, {QStringLiteral("space")}), qPrintable(d->lastError()));
    const auto green = [](const QColor& c) {
        return c.green() > 200 && c.red() < 60 && c.blue() < 60;
    };
    // The video is drawn by Qt Multimedia in a window of its own with
    // OpenGL; the headless compositor of the Wayland run draws with pixman,
    // never calls that window back for a frame, and Qt stops drawing it
    // ("Didn't receive frame callback in time"). The frames are looked at on
    // the X server, the keys on both.
    if (d->backEnd() != QLatin1String("wayland"))
        QVERIFY2(d->waitForPixels(window, green), qPrintable(d->lastError()));

    // k gives keep: the clip stops at once and the still comes; Ctrl+S saves.
    QVERIFY2(d->keys(window, {QStringLiteral("k"), QStringLiteral("ctrl+s")}),
             qPrintable(d->lastError()));
    const QByteArray expected = crlfLines({QStringLiteral("CurrentPosition=1"),
                                           quoted(clip) + QLatin1Char(',') + quoted(keep), still});
    waitUntil([&] { return readFile(job) == expected; });
    QCOMPARE(readFile(job), expected);
    QVERIFY(QFileInfo::exists(clip));
}

QTEST_GUILESS_MAIN(TestVideo)
#include "tst_video.moc"
