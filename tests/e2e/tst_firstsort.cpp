// A first sort as the README walks a newcomer through it, from an empty
// program folder: a destination added in the destination dialog, pictures
// chosen in the file dialog, a letter key per picture, and the move.

#include "support_e2e.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using velkar::e2e::crlfLines;
using velkar::e2e::Desktop;
using velkar::e2e::quoted;
using velkar::e2e::readFile;
using velkar::e2e::waitUntil;

class TestFirstSort : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fromNothingToSortedFolders();

private:
    std::unique_ptr<Desktop> d;
};

void TestFirstSort::init() {
    d = velkar::e2e::startDesktop();
}

void TestFirstSort::cleanup() {
    if (QTest::currentTestFailed())
        d->reportFailure(QString::fromLatin1(QTest::currentTestFunction()));
    d.reset();
}

void TestFirstSort::fromNothingToSortedFolders() {
    // A blank in the folder's name: name and folder are stored quoted.
    const QString cats = d->makeFolder(QStringLiteral("sorted/my cats"));
    const QString first = d->writeJpeg(QStringLiteral("camera/IMG_0002.JPG"), Qt::red);
    const QString second = d->writeJpeg(QStringLiteral("camera/IMG_0001.JPG"), Qt::blue);

    QProcess* program = d->startVelkar();
    const QString window = d->waitForWindow(QStringLiteral("^VELKAR$"));
    QVERIFY2(!window.isEmpty(), qPrintable(d->lastError()));

    // 設定(S) → 送り先(F)... opens the destination dialog with OK focused;
    // three steps back (the list, 追加) is 選択... on its 追加 page, which
    // opens a folder dialog of the same title. The name is left empty: the
    // folder's name is taken.
    const QString dialogTitle = QStringLiteral("^送り先ﾌｫﾙﾀﾞ指定$");
    QVERIFY2(d->keys(window, {QStringLiteral("alt+s"), QStringLiteral("f")}),
             qPrintable(d->lastError()));
    const QString dialog = d->waitForWindow(dialogTitle);
    QVERIFY2(!dialog.isEmpty(), qPrintable(d->lastError()));
    QVERIFY2(d->keys(dialog, {QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab"),
                              QStringLiteral("shift+Tab"), QStringLiteral("space")}),
             qPrintable(d->lastError()));
    QStringList open;
    QVERIFY(waitUntil([&] {
        open = d->findWindows(dialogTitle);
        return open.size() == 2;
    }));
    open.removeAll(dialog);
    QVERIFY2(d->focus(open.constFirst()), qPrintable(d->lastError()));
    QVERIFY2(d->type(cats), qPrintable(d->lastError()));
    QVERIFY2(d->keys(open.constFirst(), {QStringLiteral("Return")}), qPrintable(d->lastError()));
    QVERIFY(waitUntil([&] { return d->findWindows(dialogTitle).size() == 1; }));
    // Back on 選択...: the next control is 追加, then the list, then OK.
    QVERIFY2(d->keys(dialog, {QStringLiteral("Tab"), QStringLiteral("space"), QStringLiteral("Tab"),
                              QStringLiteral("Tab"), QStringLiteral("space")}),
             qPrintable(d->lastError()));

    // Without a data file, the list goes to the program's settings file.
    const QString settings = d->homeFile(QStringLiteral("velkar.INI"));
    const auto settingsLines = [&] {
        return QString::fromUtf8(readFile(settings)).split(QStringLiteral("\r\n"));
    };
    waitUntil(
        [&] { return settingsLines().contains(QStringLiteral("SendFolder=") + quoted(cats)); });
    const QStringList lines = settingsLines();
    QVERIFY2(lines.contains(QStringLiteral("[Folder]")), qPrintable(lines.join('|')));
    QVERIFY2(lines.contains(QStringLiteral("SendName=\"my cats\"")), qPrintable(lines.join('|')));
    QVERIFY2(lines.contains(QStringLiteral("SendFolder=") + quoted(cats)),
             qPrintable(lines.join('|')));

    // ﾌｧｲﾙ(F) → ﾌｧｲﾙ選択(F)...: two pictures typed into the file dialog, in
    // the order the list takes.
    QVERIFY2(d->keys(window, {QStringLiteral("alt+f"), QStringLiteral("f")}),
             qPrintable(d->lastError()));
    const QString files = d->waitForWindow(QStringLiteral("^送るﾌｧｲﾙ選択$"));
    QVERIFY2(!files.isEmpty(), qPrintable(d->lastError()));
    QVERIFY2(d->focus(files), qPrintable(d->lastError()));
    QVERIFY2(d->type(quoted(first) + QLatin1Char(' ') + quoted(second)),
             qPrintable(d->lastError()));
    QVERIFY2(d->keys(files, {QStringLiteral("Return")}), qPrintable(d->lastError()));
    QVERIFY(waitUntil([&] { return d->findWindows(QStringLiteral("^送るﾌｧｲﾙ選択$")).isEmpty(); }));

    // The window gathers them, refusing keys meanwhile, and then shows the
    // first in name order, IMG_0001 in blue.
    const auto isBlue = [](const QColor& c) {
        return c.blue() > 100 && c.green() < 60 && c.red() < 60;
    };
    QVERIFY2(d->waitForPixels(window, isBlue), qPrintable(d->lastError()));
    // m picks "my cats" for each picture in turn; 移動(M) moves them.
    QVERIFY2(d->keys(window, {QStringLiteral("m"), QStringLiteral("m"), QStringLiteral("alt+f"),
                              QStringLiteral("m")}),
             qPrintable(d->lastError()));

    const QString moved = d->homeFile(QStringLiteral("MOVED.TXT"));
    const QByteArray expectedLog = crlfLines({
        quoted(first) + QLatin1Char(',') + quoted(cats + QStringLiteral("IMG_0002.JPG")),
        quoted(second) + QLatin1Char(',') + quoted(cats + QStringLiteral("IMG_0001.JPG")),
    });
    waitUntil([&] { return readFile(moved) == expectedLog; });
    QCOMPARE(readFile(moved), expectedLog);
    QCOMPARE(QDir(cats).entryList(QDir::Files),
             (QStringList{QStringLiteral("IMG_0001.JPG"), QStringLiteral("IMG_0002.JPG")}));
    QVERIFY(!QFileInfo::exists(first));
    QVERIFY(!QFileInfo::exists(second));
    QCOMPARE(program->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestFirstSort)
#include "tst_firstsort.moc"
