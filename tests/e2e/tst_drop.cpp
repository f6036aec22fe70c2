// Files and folders dragged onto the real program from another program's
// window, with a real pointer: the gathered file list is read back from the
// data file the program saves.

#include "support_e2e.h"

#include <QFileInfo>
#include <QTest>

using velkar::e2e::crlfLines;
using velkar::e2e::Desktop;
using velkar::e2e::readFile;
using velkar::e2e::waitUntil;

class TestDrop : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void gathersDroppedFilesAndFolders_data();
    void gathersDroppedFilesAndFolders();

private:
    std::unique_ptr<Desktop> d;
};

void TestDrop::init() {
    d = velkar::e2e::startDesktop();
}

void TestDrop::cleanup() {
    if (QTest::currentTestFailed())
        d->reportFailure(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-') +
                         QString::fromLatin1(QTest::currentDataTag()));
    d.reset();
}

void TestDrop::gathersDroppedFilesAndFolders_data() {
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("expected");

    QTest::addColumn<QColor>("first"); // the colour of the first picture

    // Dropped files keep the order of the drop, BMP or JPEG alike.
    QTest::newRow("files") << QStringList{"z.jpg", "a.bmp", "m.JPEG"}
                           << QStringList{"z.jpg", "a.bmp", "m.JPEG"} << QColor(Qt::red);
    // A folder gives its pictures of every kind in name order, without its
    // subfolders (the recursive search is off); a file dropped after it
    // follows.
    QTest::newRow("folder and a file")
        << QStringList{"shots", "z.jpg"}
        << QStringList{"shots/a.bmp", "shots/b.jpg", "shots/c.jpeg", "z.jpg"} << QColor(Qt::cyan);
}

void TestDrop::gathersDroppedFilesAndFolders() {
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, expected);
    QFETCH(QColor, first);

    d->writeJpeg(QStringLiteral("z.jpg"), Qt::red);
    d->writeBmp(QStringLiteral("a.bmp"), Qt::green);
    d->writeJpeg(QStringLiteral("m.JPEG"), Qt::blue);
    d->writeBmp(QStringLiteral("shots/a.bmp"), Qt::cyan);
    d->writeJpeg(QStringLiteral("shots/b.jpg"), Qt::yellow);
    d->writeJpeg(QStringLiteral("shots/c.jpeg"), Qt::magenta);
    d->writeJpeg(QStringLiteral("shots/deeper/d.jpg"), Qt::gray);
    d->writeFile(QStringLiteral("shots/notes.txt"), "not a picture");

    QProcess* program = d->startVelkar();
    const QString window = d->waitForWindow(QStringLiteral("^VELKAR$"));
    QVERIFY2(!window.isEmpty(), qPrintable(d->lastError()));

    QStringList paths;
    for (const QString& name : dropped)
        paths << d->work(name);
    QProcess* source = d->startProgram(QStringLiteral(VELKAR_DRAG_SOURCE), paths);
    source->setReadChannel(QProcess::StandardOutput);
    const QString sourceWindow = d->waitForWindow(QStringLiteral("^velkar-e2e-drag-source$"));
    QVERIFY2(!sourceWindow.isEmpty(), qPrintable(d->lastError()));

    QByteArray said;
    QVERIFY2(d->dragFromSource(*source, sourceWindow, window, said), qPrintable(d->lastError()));

    // A key that comes while the window gathers is refused: the window
    // shows the first picture once the gather is done.
    const auto isFirst = [&](const QColor& c) {
        return qAbs(c.red() - first.red()) < 40 && qAbs(c.green() - first.green()) < 40 &&
               qAbs(c.blue() - first.blue()) < 40;
    };
    QVERIFY2(d->waitForPixels(window, isFirst), qPrintable(d->lastError()));
    // The gathered job has no data file yet: Ctrl+S asks for a name.
    QVERIFY2(d->keys(window, {QStringLiteral("ctrl+s")}), qPrintable(d->lastError()));
    const QString dialog = d->waitForWindow(QStringLiteral("^ﾃﾞｰﾀﾌｧｲﾙを保存$"));
    QVERIFY2(!dialog.isEmpty(), qPrintable(d->lastError()));
    const QString saved = d->work(QStringLiteral("dropped.KVX"));
    QVERIFY2(d->keys(dialog, {QStringLiteral("ctrl+a")}), qPrintable(d->lastError()));
    QVERIFY2(d->type(saved), qPrintable(d->lastError()));
    QVERIFY2(d->keys(dialog, {QStringLiteral("Return")}), qPrintable(d->lastError()));

    // The first file is current, and none has a destination.
    QStringList lines{QStringLiteral("CurrentPosition=0")};
    for (const QString& name : expected)
        lines << d->work(name);
    const QByteArray expectedData = crlfLines(lines);
    waitUntil([&] { return readFile(saved) == expectedData; });
    QCOMPARE(readFile(saved), expectedData);
    QCOMPARE(program->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestDrop)
#include "tst_drop.moc"
