// The real program on a Wayland desktop, as a native client of a headless
// sway: it sorts by keys and saves, shows its picture fitted to the window,
// keeps the size it was closed with while the compositor places it, gathers
// what another program's window drops on it, and a second start hands a
// folder over and brings the running window forward with the activation
// token a launcher gave it.

#include "support_wayland.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using velkar::e2e::crlfLines;
using velkar::e2e::quoted;
using velkar::e2e::readFile;
using velkar::e2e::waitUntil;
using velkar::e2e::WaylandDesktop;

namespace {

const QString kAppId = QStringLiteral("org.velkar.Velkar");

// The red picture with its darker band: plainly red pixels.
bool isRed(const QColor& c) {
    return c.red() > 100 && c.green() < 60 && c.blue() < 60;
}

} // namespace

class TestWayland : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sortsByKeysAndShowsThePictureFitted();
    void gathersWhatAnotherProgramDrops();
    void secondStartHandsOverAndComesForward_data();
    void secondStartHandsOverAndComesForward();
    void comingForwardLeavesTheEnvironmentAlone();

private:
    // Saves the job through the file dialog under the name, from the window.
    bool saveAs(const QString& window, const QString& path);

    std::unique_ptr<WaylandDesktop> d;
};

void TestWayland::init() {
    d = std::make_unique<WaylandDesktop>();
    if (!d->start()) {
        if (d->displayUnavailable())
            QSKIP(qPrintable(QStringLiteral("no Wayland compositor on this machine: ") +
                             d->lastError()));
        QFAIL(qPrintable(d->lastError()));
    }
}

void TestWayland::cleanup() {
    if (QTest::currentTestFailed())
        d->reportFailure(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-') +
                         QString::fromLatin1(QTest::currentDataTag()));
    d.reset();
}

void TestWayland::sortsByKeysAndShowsThePictureFitted() {
    const QString apple = d->makeFolder(QStringLiteral("sorted/apple"));
    const QString banana = d->makeFolder(QStringLiteral("sorted/banana"));
    const QString cherry = d->makeFolder(QStringLiteral("sorted/cherry"));
    // Pictures fitted to the window (scale 4, ｳｨﾝﾄﾞｳに合わせる), and the
    // window's size of the last close.
    d->writeSettings({QStringLiteral("apple"), QStringLiteral("banana"), QStringLiteral("cherry")},
                     {apple, banana, cherry},
                     "[Setting]\r\nJPEGScale=4\r\n"
                     "[Window]\r\nWidth=700\r\nHeight=500\r\nMaximized=0\r\n");
    // The first picture is larger than the window: it is shown shrunk.
    const QStringList pictures{
        d->writeJpeg(QStringLiteral("in/p1.jpg"), Qt::red, 1200, 900),
        d->writeJpeg(QStringLiteral("in/p2.jpg"), Qt::green),
        d->writeJpeg(QStringLiteral("in/p3.jpg"), Qt::blue),
    };
    const QString job = d->writeFile(QStringLiteral("job.KVX"), crlfLines(pictures));

    QProcess* program = d->startVelkar({job});
    const QString window = d->waitForWindow(QStringLiteral("^job\\.KVX - VELKAR$"));
    QVERIFY2(!window.isEmpty(), qPrintable(d->lastError()));
    // A native client, not an X11 one through XWayland.
    QCOMPARE(d->window(window).value(QStringLiteral("shell")).toString(),
             QStringLiteral("xdg_shell"));
    QCOMPARE(d->window(window).value(QStringLiteral("app_id")).toString(), kAppId);
    QTRY_COMPARE(d->windowRect(window).size(), QSize(700, 500));

    // Fitted: the whole 4:3 picture, as high as the picture area lets it be.
    const QRect shown = d->windowRect(window);
    QRect red;
    waitUntil([&] {
        red = d->pixelsIn(shown, isRed);
        return red.height() > shown.height() * 3 / 4;
    });
    QVERIFY2(red.height() > shown.height() * 3 / 4 && red.height() < shown.height(),
             qPrintable(QStringLiteral("red at %1,%2 %3x%4")
                            .arg(red.x())
                            .arg(red.y())
                            .arg(red.width())
                            .arg(red.height())));
    QVERIFY2(qAbs(red.width() * 3 - red.height() * 4) <= 3 * 3,
             qPrintable(QStringLiteral("%1x%2 is not 4:3").arg(red.width()).arg(red.height())));

    // a, b and c pick apple, banana and cherry; the last file stays current.
    // Ctrl+S saves to the loaded file.
    QVERIFY2(d->keys(window, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                              QStringLiteral("ctrl+s")}),
             qPrintable(d->lastError()));
    const QByteArray expected = crlfLines({
        QStringLiteral("CurrentPosition=2"),
        quoted(pictures[0]) + QLatin1Char(',') + quoted(apple),
        quoted(pictures[1]) + QLatin1Char(',') + quoted(banana),
        quoted(pictures[2]) + QLatin1Char(',') + quoted(cherry),
    });
    waitUntil([&] { return readFile(job) == expected; });
    QCOMPARE(readFile(job), expected);

    // 終了(X) ends it. The size is stored, and no position, which the
    // compositor never told; nothing was said about the window's place.
    QVERIFY2(d->keys(window, {QStringLiteral("alt+f"), QStringLiteral("x")}),
             qPrintable(d->lastError()));
    QVERIFY(program->waitForFinished(30000));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 0);
    const QString settings = QString::fromUtf8(readFile(d->homeFile(QStringLiteral("velkar.INI"))));
    QVERIFY2(settings.contains(QStringLiteral("\r\nWidth=700\r\nHeight=500\r\n")),
             qPrintable(settings));
    QVERIFY2(!settings.contains(QStringLiteral("Left=")), qPrintable(settings));
    QVERIFY2(!settings.contains(QStringLiteral("Top=")), qPrintable(settings));
    const QString output = QString::fromLocal8Bit(d->errorOutput(program));
    QVERIFY2(!output.contains(QStringLiteral("qt.qpa")), qPrintable(output));
}

bool TestWayland::saveAs(const QString& window, const QString& path) {
    if (!d->keys(window, {QStringLiteral("ctrl+s")}))
        return false;
    const QString dialog = d->waitForWindow(QStringLiteral("^ﾃﾞｰﾀﾌｧｲﾙを保存$"));
    return !dialog.isEmpty() && d->keys(dialog, {QStringLiteral("ctrl+a")}) && d->type(path) &&
           d->keys(dialog, {QStringLiteral("Return")});
}

// A file manager's drag through the compositor's data device: a folder and
// a file, gathered as on X11.
void TestWayland::gathersWhatAnotherProgramDrops() {
    const QString z = d->writeJpeg(QStringLiteral("z.jpg"), Qt::red);
    const QString a = d->writeBmp(QStringLiteral("shots/a.bmp"), Qt::cyan);
    const QString b = d->writeJpeg(QStringLiteral("shots/b.jpg"), Qt::yellow);
    d->writeFile(QStringLiteral("shots/notes.txt"), "not a picture");

    d->startVelkar();
    const QString window = d->waitForWindow(QStringLiteral("^VELKAR$"));
    QVERIFY2(!window.isEmpty(), qPrintable(d->lastError()));
    QProcess* source =
        d->startProgram(QStringLiteral(VELKAR_DRAG_SOURCE), {d->work(QStringLiteral("shots")), z});
    source->setReadChannel(QProcess::StandardOutput);
    const QString sourceWindow = d->waitForWindow(QStringLiteral("^velkar-e2e-drag-source$"));
    QVERIFY2(!sourceWindow.isEmpty(), qPrintable(d->lastError()));

    // VELKAR floats above the source, which fills the screen: the drag
    // starts in a corner of the source and ends in VELKAR's middle.
    QByteArray said;
    QVERIFY2(d->dragFromSource(*source, sourceWindow, window, said), qPrintable(d->lastError()));

    // The gathered job has no data file yet: Ctrl+S asks for a name.
    const QString saved = d->work(QStringLiteral("dropped.KVX"));
    QVERIFY2(saveAs(window, saved), qPrintable(d->lastError()));
    // A folder gives its pictures in name order; the file dropped after it
    // follows.
    const QByteArray expected = crlfLines({QStringLiteral("CurrentPosition=0"), a, b, z});
    waitUntil([&] { return readFile(saved) == expected; });
    QCOMPARE(readFile(saved), expected);
}

void TestWayland::secondStartHandsOverAndComesForward_data() {
    QTest::addColumn<bool>("withToken");
    QTest::newRow("started with a launcher's token") << true;
    // The compositor keeps the focus where it is: what brings the window
    // forward above is the token and nothing else.
    QTest::newRow("started without a token") << false;
}

void TestWayland::secondStartHandsOverAndComesForward() {
    QFETCH(bool, withToken);
    const QString p1 = d->writeJpeg(QStringLiteral("in/p1.jpg"), Qt::red, 320, 240);
    // A JPEG and a BMP: a folder gives its JPEGs first.
    const QString p2 = d->writeBmp(QStringLiteral("in/p2.bmp"), Qt::green);

    d->startVelkar();
    const QString window = d->waitForWindow(QStringLiteral("^VELKAR$"));
    QVERIFY2(!window.isEmpty(), qPrintable(d->lastError()));
    // Another program's window opens and takes the focus.
    d->startProgram(QStringLiteral(VELKAR_DRAG_SOURCE), {});
    const QString other = d->waitForWindow(QStringLiteral("^velkar-e2e-drag-source$"));
    QVERIFY2(!other.isEmpty(), qPrintable(d->lastError()));
    QTRY_COMPARE(d->focusedWindow(), other);

    QStringList environment;
    if (withToken) {
        const QString token = d->activationToken(kAppId);
        QVERIFY2(!token.isEmpty(), qPrintable(d->lastError()));
        environment << QStringLiteral("XDG_ACTIVATION_TOKEN=") + token;
    }
    // A file manager opens the folder with VELKAR, by a relative name.
    QProcess* second = d->startVelkar({QStringLiteral("in")}, environment);
    QVERIFY(second->waitForFinished(60000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(d->findWindows(QStringLiteral("VELKAR")), QStringList{window});

    // The first window shows the folder's first picture.
    QVERIFY(waitUntil([&] { return !d->pixelsIn(d->windowRect(window), isRed).isEmpty(); }));
    if (withToken) {
        QTRY_COMPARE(d->focusedWindow(), window);
    } else {
        QCOMPARE(d->focusedWindow(), other);
    }

    // Saved through the file dialog, the job lists the folder's pictures.
    const QString saved = d->work(QStringLiteral("handed.KVX"));
    QVERIFY2(saveAs(window, saved), qPrintable(d->lastError()));
    const QByteArray expected = crlfLines({QStringLiteral("CurrentPosition=0"), p1, p2});
    waitUntil([&] { return readFile(saved) == expected; });
    QCOMPARE(readFile(saved), expected);
}

// The single-instance guard's own test of the coming forward, run on this
// compositor: with a token in hand or none, the running instance comes
// forward and leaves the process's environment as it found it (the decode
// workers read it meanwhile); the token goes to the compositor through
// xdg-activation and not through XDG_ACTIVATION_TOKEN.
void TestWayland::comingForwardLeavesTheEnvironmentAlone() {
    const QString testFunction = QStringLiteral("activationTokenTravelsWithTheRequest");
    QProcess* guardTest = d->startProgram(QStringLiteral(VELKAR_GUARD_TEST), {testFunction},
                                          {QStringLiteral("QT_QPA_PLATFORM=wayland")});
    QVERIFY(guardTest->waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(guardTest->readAllStandardOutput()) +
                           QString::fromLocal8Bit(d->errorOutput(guardTest));
    QVERIFY2(guardTest->exitStatus() == QProcess::NormalExit && guardTest->exitCode() == 0,
             qPrintable(output));
    // The function ran; on Wayland, as the platform asked for ends a program
    // that reaches no compositor.
    QVERIFY2(output.contains(QStringLiteral("PASS   : TestSingleInstanceGuard::") + testFunction +
                             QStringLiteral("(token alone)")),
             qPrintable(output));
}

QTEST_GUILESS_MAIN(TestWayland)
#include "tst_wayland.moc"
