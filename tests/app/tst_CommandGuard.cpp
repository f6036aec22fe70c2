// The command guard on the real window: while a gather or a run holds it,
// every way a command can reach the window is refused the same way, and
// nothing of the job, the options or the window changes.

#include "support_window.h"

#include "app/CommandGuard.h"
#include "app/MainMenus.h"
#include "app/OverviewView.h"
#include "dialogs/NumberPalette.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

using namespace velkar;
using velkar::test::WindowFixture;

namespace {

// Everything a command could change, in one comparable text.
QStringList snapshot(WindowFixture& f) {
    MainWindow& w = *f.window;
    const JobModel& job = w.job();
    const Options& o = job.options;
    QStringList state;
    state << job.files() << QStringLiteral("|") << job.assignments() << QStringLiteral("|")
          << job.entryNames() << QStringLiteral("|") << job.dataFileName();
    state << QString::number(job.currentIndex()) << QString::number(job.settings.jpegScale);
    for (bool option : {o.advancedMenu, o.statusBar, o.autoSave, o.recursiveSearch, o.addFile,
                        o.jpegSpeed, o.jpegGrayScale, o.autoScale, o.numberSend})
        state << QString::number(option);
    // The palette's numbering, and whether it offers to change it.
    state << currentNumberText(*f.palette())
          << QString::number(f.palette()->findChild<QComboBox*>("retargetBox")->isVisible());
    state << QString::number(f.palette()->isVisible())
          << QString::number(w.statusBar()->isVisible()) << QString::number(w.isVisible())
          << QString::number(f.dialogs->requests().size())
          << QString::number(f.messages->errors().size())
          << QString::number(f.processes->opened().size());
    return state;
}

QStringList checkMarks(WindowFixture& f) {
    QStringList marks;
    for (QAction* action : f.window->findChildren<QAction*>())
        if (action->isCheckable() && action->isChecked())
            marks << action->objectName();
    marks.sort();
    return marks;
}

} // namespace

class TestCommandGuard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyEntryIsRefusedWhileBusy_data();
    void everyEntryIsRefusedWhileBusy();
    void holdsOverlapAndReleaseOnEveryWayOut();
    void numberFileIsWrittenBehindTheGuard();
};

void TestCommandGuard::everyEntryIsRefusedWhileBusy_data() {
    QTest::addColumn<QString>("entry");
    // Every command of the menus, as a shortcut reaches it while the menus
    // are greyed.
    for (const char* name : {"actionSelectFiles",   "actionOpenData",     "actionSave",
                             "actionSaveAs",        "actionMove",         "actionCopy",
                             "actionUndo",          "actionExit",         "actionNextUnassigned",
                             "actionFirstFile",     "actionLastAssigned", "actionOpenInViewer",
                             "actionDestinations",  "actionBehaviour",    "actionNumberSend",
                             "actionSaveNumbers",   "actionResetNumbers", "actionEditDataFile",
                             "actionSeparateFiles", "actionHelpContents", "actionAbout",
                             "actionGrayScale",     "actionSpeedFirst",   "actionScaleHalf",
                             "actionAutoScale",     "actionStatusBar",    "actionRecursiveSearch",
                             "actionAutoSave",      "actionAddFiles",     "actionNextDestination01",
                             "actionOverview"})
        QTest::newRow(name) << QString::fromLatin1(name);
    QTest::newRow("shortcut Ctrl+S") << "key Ctrl+S";
    QTest::newRow("shortcut Ctrl+N") << "key Ctrl+N";
    QTest::newRow("palette button") << "palette button";
    QTest::newRow("digit key") << "box 2";
    QTest::newRow("Enter in the destination box") << "box Enter";
    QTest::newRow("Page Down in the destination box") << "box PageDown";
    QTest::newRow("letter in the destination box") << "box T";
    QTest::newRow("drop") << "drop";
    QTest::newRow("number file dropped on the palette") << "palette drop";
    QTest::newRow("right press on a palette button") << "palette right press";
    QTest::newRow("letter in the overview") << "overview T";
    QTest::newRow("digit in the overview") << "overview 2";
    QTest::newRow("Backspace in the overview") << "overview Backspace";
    QTest::newRow("Ctrl+Z in the overview") << "overview Ctrl+Z";
    QTest::newRow("Enter in the overview") << "overview Enter";
}

void TestCommandGuard::everyEntryIsRefusedWhileBusy() {
    QFETCH(QString, entry);
    WindowFixture f;
    f.settings({"One", "Two"}, {f.path("one") + "/", f.path("two") + "/"},
               "[Advanced]\r\nNumberSend=1\r\nAdvancedMenu=1\r\nKVXEditor=editor\r\n"
               "GraphicViewer=viewer\r\n");
    MainWindow& w = f.start();
    const QStringList files{f.bmp("a.bmp"), f.bmp("b.bmp")};
    f.dialogs->setNextFileNames(files);
    f.action("actionSelectFiles")->trigger();
    w.job().setAssignment(0, f.path("one") + "/");
    w.job().setDataFileName(f.path("job.kvx"));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(f.palette()->isVisible());
    auto* overview = w.findChild<OverviewView*>();
    QVERIFY(overview);
    if (entry.startsWith(QLatin1String("overview "))) {
        f.action("actionOverview")->trigger();
        QVERIFY(overview->isVisible());
        // A change to take back, made before the window is busy.
        QTest::keyClick(overview, Qt::Key_T);
        QVERIFY(overview->canUndo());
    }

    const QStringList before = snapshot(f);
    const QStringList marksBefore = checkMarks(f);
    QSignalSpy refused(&w.commandGuard(), &CommandGuard::refused);
    {
        const CommandGuard::Hold hold = w.commandGuard().hold();
        if (entry.startsWith(QLatin1String("action"))) {
            QAction* action = f.action(entry);
            // Also those greyed for the job's state: a shortcut reaches a
            // command only when its item is enabled.
            action->setEnabled(true);
            action->trigger();
        } else if (entry == QLatin1String("key Ctrl+S")) {
            QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        } else if (entry == QLatin1String("key Ctrl+N")) {
            QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
        } else if (entry == QLatin1String("palette button")) {
            QTest::mouseClick(numberButton(*f.palette(), 1), Qt::LeftButton);
        } else if (entry.startsWith(QLatin1String("box "))) {
            const QString key = entry.mid(4);
            const int code = key == QLatin1String("Enter")      ? Qt::Key_Return
                             : key == QLatin1String("PageDown") ? Qt::Key_PageDown
                             : key == QLatin1String("T")        ? Qt::Key_T
                                                                : Qt::Key_2;
            // Sent straight to the box: hidden, it would get no key from the
            // keyboard, but one already on its way still arrives.
            QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier,
                            code == Qt::Key_T   ? QStringLiteral("T")
                            : code == Qt::Key_2 ? QStringLiteral("2")
                                                : QString());
            QCoreApplication::sendEvent(f.destinationBox(), &press);
        } else if (entry.startsWith(QLatin1String("overview "))) {
            const QString key = entry.mid(9);
            if (key == QLatin1String("Ctrl+Z"))
                QTest::keyClick(overview, Qt::Key_Z, Qt::ControlModifier);
            else
                QTest::keyClick(overview, key == QLatin1String("T")           ? Qt::Key_T
                                          : key == QLatin1String("2")         ? Qt::Key_2
                                          : key == QLatin1String("Backspace") ? Qt::Key_Backspace
                                                                              : Qt::Key_Return);
        } else if (entry == QLatin1String("drop")) {
            // Refused before it lands: the desktop shows the drag cannot end
            // here.
            QVERIFY(!f.sendDrop({f.bmp("c.bmp")}));
        } else if (entry == QLatin1String("palette drop")) {
            QVERIFY(!f.sendDrop({f.write("n.KVM", "2,1,0,3,4,5,6,7,8,9")}, f.palette()));
        } else if (entry == QLatin1String("palette right press")) {
            QTest::mouseClick(numberButton(*f.palette(), 1), Qt::RightButton);
        }
        // A shortcut of a greyed menu does not even reach its command; any
        // other entry reaches the guard and is refused there.
        if (entry.startsWith(QLatin1String("key ")))
            QVERIFY(refused.count() <= 1);
        else if (!entry.endsWith(QLatin1String("drop")))
            QCOMPARE(refused.count(), 1);
        QCOMPARE(snapshot(f), before);
        QCOMPARE(checkMarks(f), marksBefore);
    }
    QVERIFY(w.commandsEnabled());
    QVERIFY(f.topPanel()->isVisible());
    QCOMPARE(snapshot(f), before);
    // The keys are live: free again, the window takes them.
    if (entry == QLatin1String("key Ctrl+N")) {
        QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(w.job().currentIndex(), 1);
    } else if (entry == QLatin1String("key Ctrl+S")) {
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(QFile::exists(f.path("job.kvx")));
    } else if (entry == QLatin1String("palette drop")) {
        QVERIFY(f.sendDrop({f.path("n.KVM")}, f.palette()));
        QTRY_COMPARE(f.palette()->destinationIndex(0), 2);
    } else if (entry == QLatin1String("palette right press")) {
        QTest::mouseClick(numberButton(*f.palette(), 1), Qt::RightButton);
        QVERIFY(f.palette()->findChild<QComboBox*>("retargetBox")->isVisible());
    }
}

void TestCommandGuard::numberFileIsWrittenBehindTheGuard() {
    WindowFixture f;
    MainWindow& w = f.start();
    f.action("actionNumberSend")->trigger();
    const QString path = f.path("numbers.KVM");
    f.dialogs->setNextFileName(path);
    f.action("actionSaveNumbers")->trigger();
    // The write went to a worker: the window stays busy until it is done.
    QVERIFY(!w.commandsEnabled());
    QTRY_VERIFY(w.commandsEnabled());
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("0,1,2,3,4,5,6,7,8,9"));
    QVERIFY(f.messages->errors().isEmpty());

    // A write that fails is reported, and the window is free again.
    f.dialogs->setNextFileName(f.path("gone/numbers.KVM"));
    f.action("actionSaveNumbers")->trigger();
    QTRY_COMPARE(f.messages->errors().size(), 1);
    QTRY_VERIFY(w.commandsEnabled());
    QVERIFY(!QFile::exists(f.path("gone")));
}

void TestCommandGuard::holdsOverlapAndReleaseOnEveryWayOut() {
    CommandGuard guard;
    QSignalSpy busy(&guard, &CommandGuard::busyChanged);
    int ran = 0;
    QVERIFY(guard.run([&] { ++ran; }));
    {
        CommandGuard::Hold outer = guard.hold();
        try {
            const CommandGuard::Hold inner = guard.hold();
            throw 1;
        } catch (int) {
        }
        // The inner hold ended with its scope; the outer one still holds.
        QVERIFY(guard.isBusy());
        QVERIFY(!guard.run([&] { ++ran; }));
        // Moved into what outlives the command, it holds on there.
        CommandGuard::Hold kept = std::move(outer);
        QVERIFY(guard.isBusy());
        kept.release();
        QVERIFY(!guard.isBusy());
    }
    QVERIFY(guard.run([&] { ++ran; }));
    QCOMPARE(ran, 2);
    QCOMPARE(busy.count(), 2);
    QCOMPARE(busy.at(0).at(0).toBool(), true);
    QCOMPARE(busy.at(1).at(0).toBool(), false);

    // A hold may outlive its guard (a save still writing as the window
    // goes): it ends without reaching for it.
    CommandGuard::Hold orphan;
    {
        CommandGuard gone;
        orphan = gone.hold();
        QVERIFY(gone.isBusy());
    }
    orphan.release();
}

QTEST_MAIN(TestCommandGuard)
#include "tst_CommandGuard.moc"
