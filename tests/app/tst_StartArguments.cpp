// The names the program is started with, as a file manager passes them, and
// the names a later start hands over: both are gathered exactly as a drop of
// the same names is, while a lone ".INI" and a first ".KVX" keep their own
// meaning.

#include "support_window.h"

#include "app/CommandGuard.h"
#include "app/JobCommands.h"
#include "core/DataFile.h"
#include "support/FileFixtures.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QSemaphore>
#include <QTest>

using namespace velkar;
using velkar::test::WindowFixture;

namespace {

// What a gather leaves in the window, to compare a start or a hand-over
// with a drop.
struct Outcome {
    QStringList files;
    int current = -1;
    QString position;
    int fileBoxCount = 0;
    QString title;
    QString dataFile;
};

Outcome outcomeOf(const WindowFixture& f) {
    const MainWindow& w = *f.window;
    return {w.job().files(),      w.job().currentIndex(), w.panelText(StatusSink::Panel::Position),
            f.fileBox()->count(), w.windowTitle(),        w.job().dataFileName()};
}

void compareOutcomes(const Outcome& actual, const Outcome& expected) {
    QCOMPARE(actual.files, expected.files);
    QCOMPARE(actual.current, expected.current);
    QCOMPARE(actual.position, expected.position);
    QCOMPARE(actual.fileBoxCount, expected.fileBoxCount);
    QCOMPARE(actual.title, expected.title);
    QCOMPARE(actual.dataFile, expected.dataFile);
}

// The shared pictures: P holds a.jpg and b.BMP, its subfolder S c.jpeg and
// d.jpg, so that a recursive gather differs from a flat one; N a camera's
// numbering, made out of order.
class Pictures {
public:
    Pictures() {
        for (const char* name :
             {"P/a.jpg", "P/b.BMP", "P/S/c.jpeg", "P/S/d.jpg", "x.mp3", "N/IMG_10.JPG",
              "N/img_2.png", "N/IMG_1.HEIC", "N/IMG_3.MOV", "N/img_20.mts", "y.mp4"})
            test::makeFile(m_dir.filePath(QString::fromLatin1(name)), "x");
        QFile job(path(QStringLiteral("job.KVX")));
        if (job.open(QIODevice::WriteOnly))
            job.write(dataFileBytes({path(QStringLiteral("P/b.BMP"))}, {QString()}, 0));
    }
    bool isValid() const { return m_dir.isValid(); }
    QString path(const QString& name) const {
        return QDir::toNativeSeparators(m_dir.filePath(name));
    }
    QStringList paths(const QStringList& names) const {
        QStringList result;
        for (const QString& name : names)
            result << path(name);
        return result;
    }

private:
    QTemporaryDir m_dir;
};

QByteArray settingsFor(bool recursive) {
    return recursive ? QByteArray("[Advanced]\r\nRecursiveSearch=1\r\n") : QByteArray();
}

} // namespace

class TestStartArguments : public QObject {
    Q_OBJECT

private slots:
    void startGathersAsADrop_data();
    void startGathersAsADrop();
    void handOverGathersAsADrop_data() { startGathersAsADrop_data(); }
    void handOverGathersAsADrop();
    void startRulesKeepTheirMeaning();
    void handOverWaitsForNoBusyWindow_data();
    void handOverWaitsForNoBusyWindow();
    void defaultDataFileOpensOnAWorker();
};

void TestStartArguments::startGathersAsADrop_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("pictures in the order given")
        << QStringList{"P/S/d.jpg", "P/a.jpg", "P/b.BMP"} << false
        << QStringList{"P/S/d.jpg", "P/a.jpg", "P/b.BMP"};
    QTest::newRow("folder, flat") << QStringList{"P"} << false << QStringList{"P/a.jpg", "P/b.BMP"};
    QTest::newRow("folder, recursive")
        << QStringList{"P"} << true << QStringList{"P/a.jpg", "P/b.BMP", "P/S/c.jpeg", "P/S/d.jpg"};
    QTest::newRow("folder of photos and clips in one name order")
        << QStringList{"N"} << false
        << QStringList{"N/IMG_1.HEIC", "N/img_2.png", "N/IMG_3.MOV", "N/IMG_10.JPG",
                       "N/img_20.mts"};
    QTest::newRow("folder, then its own picture: twice")
        << QStringList{"P", "P/a.jpg"} << false << QStringList{"P/a.jpg", "P/b.BMP", "P/a.jpg"};
    QTest::newRow("picture, then its folder: once")
        << QStringList{"P/a.jpg", "P"} << false << QStringList{"P/a.jpg", "P/b.BMP"};
    QTest::newRow("same picture twice: twice")
        << QStringList{"P/b.BMP", "P/b.BMP"} << false << QStringList{"P/b.BMP", "P/b.BMP"};
    QTest::newRow("other kinds passed over")
        << QStringList{"x.mp3", "P/b.BMP"} << false << QStringList{"P/b.BMP"};
    QTest::newRow("a clip given by name")
        << QStringList{"y.mp4", "P/b.BMP"} << false << QStringList{"y.mp4", "P/b.BMP"};
    QTest::newRow("data file among pictures passed over")
        << QStringList{"P/a.jpg", "job.KVX"} << false << QStringList{"P/a.jpg"};
    QTest::newRow("data file alone: opened")
        << QStringList{"job.KVX"} << false << QStringList{"P/b.BMP"};
    QTest::newRow("missing name gives nothing")
        << QStringList{"gone", "P/a.jpg"} << false << QStringList{"P/a.jpg"};
}

void TestStartArguments::startGathersAsADrop() {
    QFETCH(QStringList, names);
    QFETCH(bool, recursive);
    QFETCH(QStringList, expected);
    Pictures pictures;
    QVERIFY(pictures.isValid());

    WindowFixture dropped;
    dropped.settings({}, {}, settingsFor(recursive));
    dropped.start();
    QVERIFY(dropped.drop(pictures.paths(names)));

    WindowFixture started;
    started.settings({}, {}, settingsFor(recursive));
    started.start(pictures.paths(names));

    QCOMPARE(started.window->job().files(), pictures.paths(expected));
    compareOutcomes(outcomeOf(started), outcomeOf(dropped));
    QVERIFY(started.window->commandsEnabled());
}

void TestStartArguments::handOverGathersAsADrop() {
    QFETCH(QStringList, names);
    QFETCH(bool, recursive);
    QFETCH(QStringList, expected);
    Pictures pictures;
    QVERIFY(pictures.isValid());

    WindowFixture dropped;
    dropped.settings({}, {}, settingsFor(recursive));
    dropped.start();
    QVERIFY(dropped.drop(pictures.paths(names)));

    // The running window had a list of its own, which the names replace.
    WindowFixture running;
    running.settings({}, {}, settingsFor(recursive));
    running.start();
    running.dialogs->setNextFileNames({running.bmp("old.bmp")});
    running.action("actionSelectFiles")->trigger();
    QCOMPARE(running.window->job().fileCount(), 1);
    running.window->gatherHandedOverFiles(pictures.paths(names));
    QVERIFY(running.waitUntilIdle());

    QCOMPARE(running.window->job().files(), pictures.paths(expected));
    compareOutcomes(outcomeOf(running), outcomeOf(dropped));
}

void TestStartArguments::startRulesKeepTheirMeaning() {
    Pictures pictures;
    QVERIFY(pictures.isValid());
    {
        // A lone ".INI" names the settings to read; nothing is gathered.
        WindowFixture f;
        const QString ini =
            f.write("other.INI", "[Folder]\r\nSendName=other\r\nSendFolder=/o/\r\n");
        f.start({ini});
        QCOMPARE(f.window->job().fileCount(), 0);
        QCOMPARE(f.destinationBox()->findText(QStringLiteral("other")), 1);
    }
    {
        // A first ".KVX" is opened when no default data file exists; the
        // names after it are not gathered.
        WindowFixture f;
        f.start({pictures.path("job.KVX"), pictures.path("P/a.jpg")});
        QCOMPARE(f.window->job().dataFileName(), pictures.path("job.KVX"));
        QCOMPARE(f.window->job().files(), pictures.paths({"P/b.BMP"}));
    }
    {
        // An ".INI" among other names is only a name of another kind.
        WindowFixture f;
        const QString ini =
            f.write("other.INI", "[Folder]\r\nSendName=other\r\nSendFolder=/o/\r\n");
        f.start({ini, pictures.path("P/a.jpg")});
        QCOMPARE(f.window->job().files(), pictures.paths({"P/a.jpg"}));
        QCOMPARE(f.destinationBox()->findText(QStringLiteral("other")), -1);
    }
}

void TestStartArguments::handOverWaitsForNoBusyWindow_data() {
    QTest::addColumn<QString>("state");
    QTest::newRow("busy") << QStringLiteral("busy");
    QTest::newRow("modal dialog open") << QStringLiteral("modal");
}

void TestStartArguments::handOverWaitsForNoBusyWindow() {
    // A drop cannot reach a busy window or one behind a modal dialog. Names
    // handed over then wait instead, since the later start that sent them
    // has told its user they were taken: once the window is free, each list
    // is gathered as a drop of its own, in turn.
    QFETCH(QString, state);
    Pictures pictures;
    QVERIFY(pictures.isValid());
    WindowFixture f;
    f.settings({}, {}, "[Advanced]\r\nAddFile=1\r\n");
    MainWindow& w = f.start();
    const QString old = f.bmp("old.bmp");
    f.dialogs->setNextFileNames({old});
    f.action("actionSelectFiles")->trigger();

    const auto handOver = [&] {
        w.gatherHandedOverFiles(pictures.paths({"P/a.jpg"}));
        w.gatherHandedOverFiles(pictures.paths({"P/b.BMP"}));
        QCOMPARE(w.job().files(), QStringList{old});
        QVERIFY(!w.isIdle());
    };
    if (state == QLatin1String("busy")) {
        const CommandGuard::Hold hold = w.commandGuard().hold();
        handOver();
    } else {
        QDialog dialog(&w);
        dialog.setModal(true);
        dialog.show();
        QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
        handOver();
    }
    QVERIFY(f.waitUntilIdle());
    QCOMPARE(w.job().files(), QStringList{old} + pictures.paths({"P/a.jpg", "P/b.BMP"}));
}

void TestStartArguments::defaultDataFileOpensOnAWorker() {
    // The start shows the window and returns while the default data file is
    // read; the names the program was started with are gathered once it is
    // open, and so replace its list as they always did.
    Pictures pictures;
    QVERIFY(pictures.isValid());
    WindowFixture f;
    const ProgramPaths paths = f.programPaths();
    f.write(paths.defaultDataFile(), dataFileBytes(pictures.paths({"P/b.BMP"}), {QString()}, 0));
    QSemaphore entered;
    QSemaphore gate;
    f.window = std::make_unique<MainWindow>(paths, pictures.paths({"P"}),
                                            PlatformServices{f.dialogs, f.messages, f.processes});
    MainWindow& w = *f.window;
    w.findChild<JobCommands*>()->setFileExistsCheck([&](const QString& path) {
        entered.release();
        gate.acquire();
        return fileExistsAt(path);
    });
    w.start();
    // The start recovers first, on a worker of its own, and opens the data
    // file from the window thread's event loop once that is through.
    QTRY_COMPARE_WITH_TIMEOUT(entered.available(), 1, 20000);
    QVERIFY(w.isVisible());
    QVERIFY(!w.commandsEnabled());
    QCOMPARE(w.job().fileCount(), 0);
    gate.release(10);
    QVERIFY(f.waitUntilIdle());
    QCOMPARE(w.job().files(), pictures.paths({"P/a.jpg", "P/b.BMP"}));
    // The default data file stays the one saving goes to.
    QVERIFY(w.job().autoSaveEnabled());
    QVERIFY(f.messages->errors().isEmpty());
}

QTEST_MAIN(TestStartArguments)
#include "tst_StartArguments.moc"
