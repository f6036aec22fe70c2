// Starting and ending the real program: a second start ends by itself while
// the first goes on working; pictures and folders named at a start, as a
// file manager names them, are gathered by the first instance; the default
// data file is loaded at start and, with AutoSave, written back when the
// window closes.

#include "support_e2e.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <unistd.h>

using velkar::e2e::crlfLines;
using velkar::e2e::Desktop;
using velkar::e2e::quoted;
using velkar::e2e::readFile;
using velkar::e2e::waitUntil;

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void secondStartEndsWhileTheFirstRuns();
    void startsOnTheNamesItIsGiven_data();
    void startsOnTheNamesItIsGiven();
    void closingSavesTheDefaultDataFileOnlyWithAutoSave_data();
    void closingSavesTheDefaultDataFileOnlyWithAutoSave();
    void startsWithoutTheGuardWhenNoLockCanBeMade();

private:
    std::unique_ptr<Desktop> d;
};

void TestStartup::init() {
    d = velkar::e2e::startDesktop();
}

void TestStartup::cleanup() {
    if (QTest::currentTestFailed())
        d->reportFailure(QString::fromLatin1(QTest::currentTestFunction()));
    d.reset();
}

void TestStartup::secondStartEndsWhileTheFirstRuns() {
    const QString picture = d->writeJpeg(QStringLiteral("in/p1.jpg"), Qt::red);
    const QString job = d->writeFile(QStringLiteral("job.KVX"), crlfLines({picture}));

    QProcess* first = d->startVelkar();
    const QString window = d->waitForWindow(QStringLiteral("^VELKAR$"));
    QVERIFY2(!window.isEmpty(), qPrintable(d->lastError()));

    // The second start only asks the first to come forward and ends without
    // a window of its own.
    QProcess* second = d->startVelkar();
    QVERIFY(second->waitForFinished(60000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(d->findWindows(QStringLiteral("VELKAR")), QStringList{window});

    // The first still takes commands: saving its empty job asks for a name.
    QVERIFY2(d->keys(window, {QStringLiteral("ctrl+s")}), qPrintable(d->lastError()));
    const QString dialog = d->waitForWindow(QStringLiteral("^ﾃﾞｰﾀﾌｧｲﾙを保存$"));
    QVERIFY2(!dialog.isEmpty(), qPrintable(d->lastError()));
    QVERIFY2(d->keys(dialog, {QStringLiteral("ctrl+a")}), qPrintable(d->lastError()));
    // Typed without an extension, the name gets the data file's one.
    QVERIFY2(d->type(d->work(QStringLiteral("empty"))), qPrintable(d->lastError()));
    QVERIFY2(d->keys(dialog, {QStringLiteral("Return")}), qPrintable(d->lastError()));
    const QString saved = d->work(QStringLiteral("empty.KVX"));
    // An empty job is an empty file.
    QVERIFY(waitUntil([&] { return QFileInfo::exists(saved); }));
    QCOMPARE(readFile(saved), QByteArray());
    QVERIFY2(!d->waitForWindow(QStringLiteral("^empty\\.KVX - VELKAR$")).isEmpty(),
             qPrintable(d->lastError()));

    // 終了(&X) ends it; the lock goes with it, so the next start is a first
    // start again and opens the data file it is given.
    QVERIFY2(d->keys(window, {QStringLiteral("alt+f"), QStringLiteral("x")}),
             qPrintable(d->lastError()));
    QVERIFY(first->waitForFinished(30000));
    QCOMPARE(first->exitStatus(), QProcess::NormalExit);
    QCOMPARE(first->exitCode(), 0);

    QProcess* third = d->startVelkar({job});
    QVERIFY2(!d->waitForWindow(QStringLiteral("^job\\.KVX - VELKAR$")).isEmpty(),
             qPrintable(d->lastError()));
    QCOMPARE(third->state(), QProcess::Running);
}

void TestStartup::startsOnTheNamesItIsGiven_data() {
    QTest::addColumn<bool>("secondStart");
    QTest::newRow("first start") << false;
    QTest::newRow("second start hands them over") << true;
}

void TestStartup::startsOnTheNamesItIsGiven() {
    QFETCH(bool, secondStart);
    const QString p1 = d->writeJpeg(QStringLiteral("in/p1.jpg"), Qt::red);
    const QString p2 = d->writeBmp(QStringLiteral("in/p2.bmp"), Qt::green);
    const QString p3 = d->writeJpeg(QStringLiteral("more/p3.jpg"), Qt::blue);
    // Names relative to the folder the program starts in, as a shell gives
    // them: the picture first, then the folder.
    const QStringList names{QStringLiteral("more/p3.jpg"), QStringLiteral("in")};

    QString window;
    if (secondStart) {
        d->startVelkar();
        window = d->waitForWindow(QStringLiteral("^VELKAR$"));
        QVERIFY2(!window.isEmpty(), qPrintable(d->lastError()));
        QProcess* second = d->startVelkar(names);
        QVERIFY(second->waitForFinished(60000));
        QCOMPARE(second->exitCode(), 0);
    } else {
        d->startVelkar(names);
        window = d->waitForWindow(QStringLiteral("^VELKAR$"));
        QVERIFY2(!window.isEmpty(), qPrintable(d->lastError()));
    }
    QCOMPARE(d->findWindows(QStringLiteral("VELKAR")), QStringList{window});

    // A key that comes while the window gathers is refused: the window
    // shows the first picture, p3 in blue, once the gather is done.
    const auto isBlue = [](const QColor& c) {
        return c.blue() > 100 && c.red() < 60 && c.green() < 60;
    };
    QVERIFY2(d->waitForPixels(window, isBlue), qPrintable(d->lastError()));
    // Saved, the job lists the pictures in the order a drop gives them.
    QVERIFY2(d->keys(window, {QStringLiteral("ctrl+s")}), qPrintable(d->lastError()));
    const QString dialog = d->waitForWindow(QStringLiteral("^ﾃﾞｰﾀﾌｧｲﾙを保存$"));
    QVERIFY2(!dialog.isEmpty(), qPrintable(d->lastError()));
    const QString saved = d->work(QStringLiteral("opened.KVX"));
    QVERIFY2(d->keys(dialog, {QStringLiteral("ctrl+a")}), qPrintable(d->lastError()));
    QVERIFY2(d->type(saved), qPrintable(d->lastError()));
    QVERIFY2(d->keys(dialog, {QStringLiteral("Return")}), qPrintable(d->lastError()));
    const QByteArray expected = crlfLines({QStringLiteral("CurrentPosition=0"), p3, p1, p2});
    waitUntil([&] { return readFile(saved) == expected; });
    QCOMPARE(readFile(saved), expected);
}

void TestStartup::closingSavesTheDefaultDataFileOnlyWithAutoSave_data() {
    QTest::addColumn<QByteArray>("autoSave");
    QTest::addColumn<bool>("saved");

    QTest::newRow("on") << QByteArray("1") << true;
    QTest::newRow("off") << QByteArray("0") << false;
}

void TestStartup::closingSavesTheDefaultDataFileOnlyWithAutoSave() {
    QFETCH(QByteArray, autoSave);
    QFETCH(bool, saved);

    const QString keep = d->makeFolder(QStringLiteral("sorted/keep"));
    d->writeSettings({QStringLiteral("keep")}, {keep},
                     "[Advanced]\r\nAutoSave=" + autoSave + "\r\n");
    const QString p1 = d->writeJpeg(QStringLiteral("in/p1.jpg"), Qt::red);
    const QString p2 = d->writeJpeg(QStringLiteral("in/p2.jpg"), Qt::green);
    // The default data file beside the program is loaded at every start.
    const QString defaultData = d->homeFile(QStringLiteral("velkar.KVX"));
    const QByteArray before = crlfLines({p1, p2});
    d->writeFile(defaultData, before);

    QProcess* program = d->startVelkar();
    const QString window = d->waitForWindow(QStringLiteral("^velkar\\.KVX - VELKAR$"));
    QVERIFY2(!window.isEmpty(), qPrintable(d->lastError()));
    // k gives the first picture its destination; 終了(X) closes the window.
    QVERIFY2(d->keys(window, {QStringLiteral("k"), QStringLiteral("alt+f"), QStringLiteral("x")}),
             qPrintable(d->lastError()));
    if (!saved) {
        // Without AutoSave the assignment is asked about: 保存しない(N)
        // closes without saving.
        const QString question = d->waitForWindow(QStringLiteral("^VELKAR$"));
        QVERIFY2(!question.isEmpty(), qPrintable(d->lastError()));
        QVERIFY2(d->keys(question, {QStringLiteral("alt+n")}), qPrintable(d->lastError()));
    }
    QVERIFY(program->waitForFinished(30000));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 0);

    const QByteArray after = saved ? crlfLines({QStringLiteral("CurrentPosition=1"),
                                                quoted(p1) + QLatin1Char(',') + quoted(keep), p2})
                                   : before;
    QCOMPARE(readFile(defaultData), after);
}

// A folder stands where the single-instance lock goes, so no lock can ever
// be taken: every start still opens its window, runs unguarded and works.
void TestStartup::startsWithoutTheGuardWhenNoLockCanBeMade() {
    const QString lock =
        QDir(d->runtimeFolder()).filePath(QStringLiteral("Ident745-%1.lock").arg(::getuid()));
    QVERIFY(QDir().mkpath(lock));
    QProcess* program = d->startVelkar();
    const QString window = d->waitForWindow(QStringLiteral("^VELKAR$"));
    QVERIFY2(!window.isEmpty(), qPrintable(d->lastError()));
    QCOMPARE(program->state(), QProcess::Running);
    QVERIFY2(d->keys(window, {QStringLiteral("alt+f"), QStringLiteral("x")}),
             qPrintable(d->lastError()));
    QVERIFY(program->waitForFinished(30000));
    QCOMPARE(program->exitCode(), 0);
    QVERIFY(QFileInfo(lock).isDir());
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
