// Sorting with the real program on a real X server: keys in the destination
// box, the number palette's digits, saving with Ctrl+S, and moving or copying
// through the File menu's access keys, checked on what lands on disk.

#include "support_e2e.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using velkar::e2e::crlfLines;
using velkar::e2e::Desktop;
using velkar::e2e::quoted;
using velkar::e2e::readFile;
using velkar::e2e::waitUntil;

namespace {

// Keeps a picture of the screen for the README when VELKAR_README_SHOTS
// names a folder.
void keepShot(Desktop& d, const QString& name) {
    const QString folder = qEnvironmentVariable("VELKAR_README_SHOTS");
    if (!folder.isEmpty())
        d.screenshot(QDir(folder).filePath(name));
}

} // namespace

class TestSorting : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sortsByLettersEnterAndPaletteDigits();
    void movesAndCopiesThroughTheFileMenu_data();
    void movesAndCopiesThroughTheFileMenu();
    void settlesAClashAsTheSameNameRuleSays_data();
    void settlesAClashAsTheSameNameRuleSays();
    void movesHundredsUnderProgressThenUndoes();

private:
    // Starts the program on the data file and waits for its window.
    QString startOn(const QString& dataFile);

    std::unique_ptr<Desktop> d;
    QProcess* m_program = nullptr;
};

void TestSorting::init() {
    d = velkar::e2e::startDesktop();
}

void TestSorting::cleanup() {
    if (QTest::currentTestFailed())
        d->reportFailure(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-') +
                         QString::fromLatin1(QTest::currentDataTag()));
    m_program = nullptr;
    d.reset();
}

QString TestSorting::startOn(const QString& dataFile) {
    m_program = d->startVelkar({dataFile});
    if (m_program->state() != QProcess::Running)
        return QString();
    // The title names the loaded data file.
    return d->waitForWindow(QStringLiteral("^%1 - VELKAR$")
                                .arg(QRegularExpression::escape(QFileInfo(dataFile).fileName())));
}

void TestSorting::sortsByLettersEnterAndPaletteDigits() {
    const QString apple = d->makeFolder(QStringLiteral("sorted/apple"));
    const QString banana = d->makeFolder(QStringLiteral("sorted/banana"));
    const QString cherry = d->makeFolder(QStringLiteral("sorted/cherry"));
    d->writeSettings({QStringLiteral("apple"), QStringLiteral("banana"), QStringLiteral("cherry")},
                     {apple, banana, cherry}, "[Advanced]\r\nNumberSend=1\r\n");
    const QStringList pictures{
        d->writeJpeg(QStringLiteral("in/p1.jpg"), Qt::red),
        d->writeJpeg(QStringLiteral("in/p2.jpg"), Qt::green),
        // Quotes in a name are doubled inside the quoted field.
        d->writeJpeg(QStringLiteral("in/p3 \"big\".jpg"), Qt::blue, 640, 480),
        d->writeJpeg(QStringLiteral("in/p4.JPEG"), Qt::yellow),
        d->writeJpeg(QStringLiteral("in/p5.jpg"), Qt::magenta),
        d->writeBmp(QStringLiteral("in/p6.bmp"), Qt::cyan),
    };
    // A job of unassigned files, without a position line: the first file is
    // the first one shown.
    const QString job = d->writeFile(QStringLiteral("job.KVX"), crlfLines(pictures));

    const QString window = startOn(job);
    QVERIFY2(!window.isEmpty(), qPrintable(d->lastError()));

    // b picks banana; Enter repeats the previous file's destination; in
    // number-send mode 3 and 1 are palette buttons 3 (cherry) and 1 (apple)
    // and 0 the cancel entry, which leaves p5 unassigned; c picks cherry for
    // the last file, which stays current. Ctrl+S saves to the loaded file.
    QVERIFY2(d->keys(window, {QStringLiteral("b"), QStringLiteral("Return"), QStringLiteral("3"),
                              QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("c"),
                              QStringLiteral("ctrl+s")}),
             qPrintable(d->lastError()));

    const QByteArray expected = crlfLines({
        QStringLiteral("CurrentPosition=5"),
        quoted(pictures[0]) + QLatin1Char(',') + quoted(banana),
        quoted(pictures[1]) + QLatin1Char(',') + quoted(banana),
        quoted(pictures[2]) + QLatin1Char(',') + quoted(cherry),
        quoted(pictures[3]) + QLatin1Char(',') + quoted(apple),
        pictures[4],
        quoted(pictures[5]) + QLatin1Char(',') + quoted(cherry),
    });
    waitUntil([&] { return readFile(job) == expected; });
    QCOMPARE(readFile(job), expected);
    // Sorting and saving move nothing.
    for (const QString& p : pictures)
        QVERIFY2(QFileInfo::exists(p), qPrintable(p));
}

void TestSorting::movesAndCopiesThroughTheFileMenu_data() {
    QTest::addColumn<QString>("accessKey");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("otherLog");
    QTest::addColumn<bool>("sourcesStay");

    // 移動(&M) and ｺﾋﾟｰ(&C) in ﾌｧｲﾙ(&F).
    QTest::newRow("move") << "m"
                          << "MOVED.TXT"
                          << "COPIED.TXT" << false;
    QTest::newRow("copy") << "c"
                          << "COPIED.TXT"
                          << "MOVED.TXT" << true;
}

void TestSorting::movesAndCopiesThroughTheFileMenu() {
    QFETCH(QString, accessKey);
    QFETCH(QString, log);
    QFETCH(QString, otherLog);
    QFETCH(bool, sourcesStay);

    const QString apple = d->makeFolder(QStringLiteral("sorted/apple"));
    const QString banana = d->makeFolder(QStringLiteral("sorted/banana"));
    d->writeSettings({QStringLiteral("apple"), QStringLiteral("banana")}, {apple, banana});
    const QString a1 = d->writeJpeg(QStringLiteral("in/a1.jpg"), Qt::red);
    const QString b1 = d->writeJpeg(QStringLiteral("in/b1.jpg"), Qt::green);
    const QString a2 = d->writeBmp(QStringLiteral("in/a2.bmp"), Qt::blue);
    const QString u1 = d->writeJpeg(QStringLiteral("in/u1.jpg"), Qt::gray);
    const QByteArray a1Bytes = readFile(a1), b1Bytes = readFile(b1), a2Bytes = readFile(a2);
    // A log of an earlier run, which every run deletes first.
    d->writeFile(d->homeFile(otherLog), "\"old\",\"old\"\r\n");
    const QString job = d->writeFile(
        QStringLiteral("job.KVX"), crlfLines({QStringLiteral("CurrentPosition=0"),
                                              quoted(a1) + QLatin1Char(',') + quoted(apple),
                                              quoted(b1) + QLatin1Char(',') + quoted(banana),
                                              quoted(a2) + QLatin1Char(',') + quoted(apple), u1}));

    const QString window = startOn(job);
    QVERIFY2(!window.isEmpty(), qPrintable(d->lastError()));
    QVERIFY2(d->keys(window, {QStringLiteral("alt+f"), accessKey}), qPrintable(d->lastError()));

    // One line per file, from the last file of the list to the first.
    const QByteArray expectedLog = crlfLines({
        quoted(a2) + QLatin1Char(',') + quoted(apple + QStringLiteral("a2.bmp")),
        quoted(b1) + QLatin1Char(',') + quoted(banana + QStringLiteral("b1.jpg")),
        quoted(a1) + QLatin1Char(',') + quoted(apple + QStringLiteral("a1.jpg")),
    });
    const QString logPath = d->homeFile(log);
    waitUntil([&] { return readFile(logPath) == expectedLog; });
    QCOMPARE(readFile(logPath), expectedLog);
    QVERIFY(!QFileInfo::exists(d->homeFile(otherLog)));
    QVERIFY(!QFileInfo::exists(d->homeFile(QStringLiteral("EXISTS.TXT"))));

    QCOMPARE(readFile(apple + QStringLiteral("a1.jpg")), a1Bytes);
    QCOMPARE(readFile(banana + QStringLiteral("b1.jpg")), b1Bytes);
    QCOMPARE(readFile(apple + QStringLiteral("a2.bmp")), a2Bytes);
    for (const QString& source : {a1, b1, a2})
        QCOMPARE(QFileInfo::exists(source), sourcesStay);
    QVERIFY(QFileInfo::exists(u1));
    QCOMPARE(QDir(apple).entryList(QDir::Files).size(), 2);
    QCOMPARE(QDir(banana).entryList(QDir::Files).size(), 1);

    // The run saved the job: the processed files left it, the unassigned
    // file stayed.
    waitUntil([&] { return readFile(job).split('\n').size() == 3; });
    const QList<QByteArray> lines = readFile(job).split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].startsWith("CurrentPosition="), lines[0].constData());
    QCOMPARE(lines[1], u1.toUtf8() + "\r");
    QCOMPARE(lines[2], QByteArray());

    // 終了(&X) ends the program, cleanly.
    QVERIFY2(d->keys(window, {QStringLiteral("alt+f"), QStringLiteral("x")}),
             qPrintable(d->lastError()));
    QVERIFY(m_program->waitForFinished(30000));
    QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program->exitCode(), 0);
}

void TestSorting::settlesAClashAsTheSameNameRuleSays_data() {
    QTest::addColumn<QByteArray>("asRename");
    QTest::addColumn<bool>("renamed");

    QTest::newRow("new name") << QByteArray("1") << true;
    QTest::newRow("logged and skipped") << QByteArray("0") << false;
}

void TestSorting::settlesAClashAsTheSameNameRuleSays() {
    QFETCH(QByteArray, asRename);
    QFETCH(bool, renamed);

    const QString apple = d->makeFolder(QStringLiteral("sorted/apple"));
    d->writeSettings({QStringLiteral("apple")}, {apple},
                     "[Setting]\r\nAsRename=" + asRename + "\r\n");
    const QString photo = d->writeJpeg(QStringLiteral("in/photo.2001.jpg"), Qt::red);
    const QByteArray photoBytes = readFile(photo);
    // A file of the same name already lies in the destination folder.
    const QString inTheWay = d->writeFile(apple + QStringLiteral("photo.2001.jpg"), "older");
    const QString job = d->writeFile(QStringLiteral("job.KVX"),
                                     crlfLines({QStringLiteral("CurrentPosition=0"),
                                                quoted(photo) + QLatin1Char(',') + quoted(apple)}));

    const QString window = startOn(job);
    QVERIFY2(!window.isEmpty(), qPrintable(d->lastError()));
    QVERIFY2(d->keys(window, {QStringLiteral("alt+f"), QStringLiteral("m")}),
             qPrintable(d->lastError()));

    const QString moved = d->homeFile(QStringLiteral("MOVED.TXT"));
    const QString exists = d->homeFile(QStringLiteral("EXISTS.TXT"));
    if (renamed) {
        // One letter after the stem, before the first dot.
        const QString target = apple + QStringLiteral("photoA.2001.jpg");
        const QByteArray expectedLog =
            crlfLines({quoted(photo) + QLatin1Char(',') + quoted(target)});
        waitUntil([&] { return readFile(moved) == expectedLog; });
        QCOMPARE(readFile(moved), expectedLog);
        QCOMPARE(readFile(target), photoBytes);
        QVERIFY(!QFileInfo::exists(photo));
        QVERIFY(!QFileInfo::exists(exists));
    } else {
        // The clash line names the destination folder, not the file in the way.
        const QByteArray expectedLog =
            crlfLines({quoted(photo) + QLatin1Char(',') + quoted(apple)});
        waitUntil([&] { return readFile(exists) == expectedLog; });
        QCOMPARE(readFile(exists), expectedLog);
        QCOMPARE(readFile(photo), photoBytes);
        QVERIFY(!QFileInfo::exists(moved));
        QCOMPARE(QDir(apple).entryList(QDir::Files), QStringList{QStringLiteral("photo.2001.jpg")});
    }
    // Whatever the rule, the file that was there keeps its content.
    QCOMPARE(readFile(inTheWay), QByteArray("older"));
}

QTEST_GUILESS_MAIN(TestSorting)
#include "tst_sorting.moc"

// Three hundred pictures moved to another file system (each copied, made
// durable, then removed at its source). Each carries a megabyte, so that
// the run lasts over a second after its progress dialog appears: with a
// quarter of that, the run could end before the dialog was seen. Ctrl+Z then brings every one back,
// and the job with them.
void TestSorting::movesHundredsUnderProgressThenUndoes() {
    QTemporaryDir shm(QStringLiteral("/dev/shm/velkar-e2e-XXXXXX"));
    if (!shm.isValid())
        QSKIP("needs /dev/shm as a second file system");
    const QString apple = d->makeFolder(QStringLiteral("sorted/apple"));
    d->writeSettings({QStringLiteral("apple")}, {apple});
    QStringList lines{QStringLiteral("CurrentPosition=0")};
    QStringList pictures;
    QList<QByteArray> bytes;
    const QByteArray filler(1024 * 1024, 'x');
    for (int i = 0; i < 300; ++i) {
        const QString path =
            shm.filePath(QStringLiteral("IMG_%1.bmp").arg(i, 4, 10, QLatin1Char('0')));
        pictures << d->writeFile(
            path, readFile(d->writeBmp(QStringLiteral("seed.bmp"), QColor::fromHsv(i, 200, 200))) +
                      filler);
        bytes << readFile(path);
        lines << quoted(path) + QLatin1Char(',') + quoted(apple);
    }
    const QString job = d->writeFile(QStringLiteral("job.KVX"), crlfLines(lines));

    const QString window = startOn(job);
    QVERIFY2(!window.isEmpty(), qPrintable(d->lastError()));
    QVERIFY2(d->keys(window, {QStringLiteral("alt+f"), QStringLiteral("m")}),
             qPrintable(d->lastError()));
    const QString dialog = d->waitForWindow(QStringLiteral("^移動中$"), 20000);
    QVERIFY2(!dialog.isEmpty(), qPrintable(d->lastError()));
    keepShot(*d, QStringLiteral("progress.png"));

    const QString moved = d->homeFile(QStringLiteral("MOVED.TXT"));
    waitUntil([&] { return readFile(moved).count("\r\n") == 300; }, 120000);
    QCOMPARE(readFile(moved).count("\r\n"), 300);
    QCOMPARE(QDir(apple).entryList(QDir::Files).size(), 300);
    for (const QString& p : std::as_const(pictures))
        QVERIFY2(!QFileInfo::exists(p), qPrintable(p));
    waitUntil([&] { return readFile(job) == QByteArray(); });
    QCOMPARE(readFile(job), QByteArray());

    QVERIFY2(d->keys(window, {QStringLiteral("ctrl+z")}), qPrintable(d->lastError()));
    const QString undoLog = d->homeFile(QStringLiteral("UNDO.TXT"));
    waitUntil([&] { return readFile(undoLog).count("\r\n") == 300; }, 120000);
    QCOMPARE(readFile(undoLog).count("\r\n"), 300);
    for (int i = 0; i < pictures.size(); ++i)
        QVERIFY2(readFile(pictures[i]) == bytes[i], qPrintable(pictures[i]));
    QCOMPARE(QDir(apple).entryList(QDir::Files | QDir::Hidden), QStringList());
    // Back in the job, each with its destination, in the old order.
    waitUntil([&] { return readFile(job) == crlfLines(lines); });
    QCOMPARE(readFile(job), crlfLines(lines));
    keepShot(*d, QStringLiteral("undone.png"));
}
