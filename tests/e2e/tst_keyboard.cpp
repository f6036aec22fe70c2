// The keys stay with the sorting on a real desktop: after the file box's
// list is opened and closed with Esc, a click on the picture, a menu, a
// dialog or the overview, the next letter assigns its destination. Checked
// on the data file Ctrl+S writes.

#include "support_e2e.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using velkar::e2e::crlfLines;
using velkar::e2e::Desktop;
using velkar::e2e::quoted;
using velkar::e2e::readFile;
using velkar::e2e::waitUntil;

namespace {

enum class Interlude { FileBoxEsc, FileBoxChoice, PictureClick, Menu, Dialog, Overview };

} // namespace

Q_DECLARE_METATYPE(Interlude)

class TestKeyboard : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lettersAssignAfter_data();
    void lettersAssignAfter();

private:
    bool perform(Interlude interlude, const QString& window);

    std::unique_ptr<Desktop> d;
};

void TestKeyboard::init() {
    d = velkar::e2e::startDesktop();
}

void TestKeyboard::cleanup() {
    if (QTest::currentTestFailed())
        d->reportFailure(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-') +
                         QString::fromLatin1(QTest::currentDataTag()));
    d.reset();
}

void TestKeyboard::lettersAssignAfter_data() {
    QTest::addColumn<Interlude>("interlude");
    QTest::newRow("the file box's list closed with Esc") << Interlude::FileBoxEsc;
    QTest::newRow("a file chosen in the file box") << Interlude::FileBoxChoice;
    QTest::newRow("a click on the picture") << Interlude::PictureClick;
    QTest::newRow("a menu opened and closed") << Interlude::Menu;
    QTest::newRow("the About dialog") << Interlude::Dialog;
    QTest::newRow("the overview") << Interlude::Overview;
}

bool TestKeyboard::perform(Interlude interlude, const QString& window) {
    switch (interlude) {
    case Interlude::FileBoxEsc:
        // Tab reaches the file box; Alt+Down opens its list.
        return d->keys(
            window, {QStringLiteral("Tab"), QStringLiteral("alt+Down"), QStringLiteral("Escape")});
    case Interlude::FileBoxChoice:
        // The list opens on the current file, the first: Return chooses it.
        return d->keys(
            window, {QStringLiteral("Tab"), QStringLiteral("alt+Down"), QStringLiteral("Return")});
    case Interlude::PictureClick: {
        const QRect rect = d->windowRect(window);
        return !rect.isEmpty() && d->pointerTo(rect.center()) && d->pointerPress() &&
               d->pointerRelease();
    }
    case Interlude::Menu:
        // 表示(&V) opened, then closed.
        return d->keys(
            window, {QStringLiteral("alt+v"), QStringLiteral("Escape"), QStringLiteral("Escape")});
    case Interlude::Dialog: {
        // ﾍﾙﾌﾟ(&H) → ﾊﾞｰｼﾞｮﾝ情報(&A), closed with Esc.
        if (!d->keys(window, {QStringLiteral("alt+h"), QStringLiteral("a")}))
            return false;
        const QString dialog = d->waitForWindow(QStringLiteral("^ﾊﾞｰｼﾞｮﾝ情報$"));
        if (dialog.isEmpty() || !d->keys(dialog, {QStringLiteral("Escape")}))
            return false;
        return waitUntil([&] { return d->findWindows(QStringLiteral("^ﾊﾞｰｼﾞｮﾝ情報$")).isEmpty(); });
    }
    case Interlude::Overview:
        return d->keys(window, {QStringLiteral("F6"), QStringLiteral("F6")});
    }
    return false;
}

void TestKeyboard::lettersAssignAfter() {
    QFETCH(Interlude, interlude);
    const QString apple = d->makeFolder(QStringLiteral("sorted/apple"));
    const QString banana = d->makeFolder(QStringLiteral("sorted/banana"));
    d->writeSettings({QStringLiteral("apple"), QStringLiteral("banana")}, {apple, banana});
    const QStringList pictures{
        d->writeJpeg(QStringLiteral("in/p1.jpg"), Qt::red, 320, 240),
        d->writeJpeg(QStringLiteral("in/p2.jpg"), Qt::green, 320, 240),
        d->writeJpeg(QStringLiteral("in/p3.jpg"), Qt::blue, 320, 240),
    };
    const QString job = d->writeFile(QStringLiteral("job.KVX"), crlfLines(pictures));
    d->startVelkar({job});
    const QString window = d->waitForWindow(QStringLiteral("^job\\.KVX - VELKAR$"));
    QVERIFY2(!window.isEmpty(), qPrintable(d->lastError()));
    // The first picture is on screen: the job is open and takes keys.
    QVERIFY2(d->waitForPixels(
                 window,
                 [](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }),
             qPrintable(d->lastError()));

    QVERIFY2(perform(interlude, window), qPrintable(d->lastError()));
    // b for banana, then Ctrl+S writes what the key did.
    QVERIFY2(d->keys(window, {QStringLiteral("b"), QStringLiteral("ctrl+s")}),
             qPrintable(d->lastError()));

    const QByteArray expected = crlfLines({
        QStringLiteral("CurrentPosition=1"),
        quoted(pictures[0]) + QLatin1Char(',') + quoted(banana),
        pictures[1],
        pictures[2],
    });
    waitUntil([&] { return readFile(job) == expected; });
    QCOMPARE(readFile(job), expected);
}

QTEST_GUILESS_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
