// Files and folders dragged onto the real program from another X program,
// with a real pointer: the gathered file list is read back from the data file
// the program saves.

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
    // Drags from the source window onto the target window and lets go once
    // the target has accepted.
    bool dragAndDrop(QProcess& source, const QString& from, const QString& to);

    std::unique_ptr<Desktop> d;
};

void TestDrop::init() {
    d = std::make_unique<Desktop>();
    QVERIFY2(d->start(), qPrintable(d->lastError()));
}

void TestDrop::cleanup() {
    if (QTest::currentTestFailed())
        d->reportFailure(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-') +
                         QString::fromLatin1(QTest::currentDataTag()));
    d.reset();
}

bool TestDrop::dragAndDrop(QProcess& source, const QString& from, const QString& to) {
    int fx = 0, fy = 0, fw = 0, fh = 0, tx = 0, ty = 0, tw = 0, th = 0;
    if (!d->geometry(from, fx, fy, fw, fh) || !d->geometry(to, tx, ty, tw, th))
        return false;
    QByteArray said;
    // QProcess reads the pipe only when asked to wait for it.
    const auto listen = [&] {
        source.waitForReadyRead(50);
        said += source.readAllStandardOutput();
    };
    const auto heard = [&](const char* line) {
        const bool ok = waitUntil([&] {
            listen();
            return said.contains(line);
        });
        if (!ok)
            qWarning("the drag source did not say \"%s\"; it said: %s", line, said.constData());
        return ok;
    };
    const auto moveTo = [&](int x, int y) {
        return d->xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
    };
    const int x0 = fx + fw / 2, y0 = fy + fh / 2;
    const int x1 = tx + tw / 2, y1 = ty + th / 2;
    if (!moveTo(x0, y0) || !d->xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}) ||
        !heard("drag started"))
        return false;
    // In steps, as a hand moves: the drag follows the pointer's motion.
    constexpr int steps = 12;
    for (int i = 1; i <= steps; ++i)
        if (!moveTo(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps))
            return false;
    // The target answers each position; a small wiggle asks again until it
    // says it takes the drop.
    int wiggle = 0;
    const bool accepted = waitUntil([&] {
        listen();
        if (said.contains("action accept"))
            return true;
        moveTo(x1 + (++wiggle % 2), y1);
        return false;
    });
    if (!d->xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}))
        return false;
    if (!accepted)
        qWarning("the program did not accept the drag; the source said: %s", said.constData());
    return accepted && heard("drag ended accept");
}

void TestDrop::gathersDroppedFilesAndFolders_data() {
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("expected");

    // Dropped files keep the order of the drop, BMP or JPEG alike.
    QTest::newRow("files") << QStringList{"z.jpg", "a.bmp", "m.JPEG"}
                           << QStringList{"z.jpg", "a.bmp", "m.JPEG"};
    // A folder gives its JPG files, then its JPEG files, then its BMP files,
    // without its subfolders (the recursive search is off); a file dropped
    // after it follows.
    QTest::newRow("folder and a file")
        << QStringList{"shots", "z.jpg"}
        << QStringList{"shots/b.jpg", "shots/c.jpeg", "shots/a.bmp", "z.jpg"};
}

void TestDrop::gathersDroppedFilesAndFolders() {
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, expected);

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

    QVERIFY2(dragAndDrop(*source, sourceWindow, window), qPrintable(d->lastError()));

    // The gathered job has no data file yet: Ctrl+S asks for a name. The
    // window has just been given the focus back from the drag source; on a
    // loaded machine the toolkit may take the key before it counts the
    // window as active, and the shortcut is then not applied. So the key is
    // sent again, a few times, when no dialog comes.
    QString dialog;
    for (int attempt = 1; attempt <= 3 && dialog.isEmpty(); ++attempt) {
        if (attempt > 1)
            qWarning("no save dialog after Ctrl+S; sending it again (attempt %d)", attempt);
        QVERIFY2(d->keys(window, {QStringLiteral("ctrl+s")}), qPrintable(d->lastError()));
        dialog = d->waitForWindow(QStringLiteral("^ﾃﾞｰﾀﾌｧｲﾙを保存$"), 10000);
    }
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
