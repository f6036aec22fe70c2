// The main window: start-up, closing with AutoSave, the file box's width,
// titles, external programs, the standard error report and the command guard.

#include "support_window.h"

#include "app/CommandGuard.h"
#include "app/PictureArea.h"
#include "app/SortingConsole.h"
#include "core/DataFile.h"
#include "core/StatusTexts.h"
#include "support/FileFixtures.h"
#include "support/JpegFixtures.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace velkar;
using velkar::test::contentOf;
using velkar::test::WindowFixture;

class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsEmptyWithoutArguments();
    void sortMenuReordersAndIsRemembered();
    void settingsFileChoice_data();
    void settingsFileChoice();
    void dataFileAtStart_data();
    void dataFileAtStart();
    void startCompletesWhenDataFileFails();
    void autoSaveAtClose_data();
    void autoSaveAtClose();
    void autoSaveWithoutDataFileStillCloses();
    void failedAutoSaveKeepsTheWindowOpen();
    void jobOnUnmountedDriveSurvivesAutoSave();
    void missingFilesAreCountedAtStart();
    void startNoticeFollowsWhatTheLoadSaid_data();
    void startNoticeFollowsWhatTheLoadSaid();
    void fileBoxWidth_data();
    void fileBoxWidth();
    void titles();
    void viewerAndEditor();
    void handlerErrorIsReportedAndWindowGoesOn();
    void commandGuardRefusesClose();
    void firstStartOpensAtThreeQuartersOfTheScreen();
    void geometryOfTheLastCloseIsRestored();
    void storedPositionOffEveryScreenIsIgnored();
};

// With no arguments and no velkar.KVX the window starts empty: no files, no destination selected,
// no title suffix and a position panel of 0/0.
void TestMainWindow::startsEmptyWithoutArguments() {
    WindowFixture f;
    MainWindow& w = f.start();
    QCOMPARE(f.fileBox()->count(), 0);
    QCOMPARE(f.destinationBox()->count(), 2); // cancel and trash
    QCOMPARE(f.destinationBox()->itemText(0), QStringLiteral("取り消し"));
    // Index -1 means that no entry is current, so no destination is preselected.
    QCOMPARE(f.destinationBox()->currentIndex(), -1);
    QCOMPARE(w.windowTitle(), QStringLiteral("VELKAR"));
    // AutoSave stays disabled while the job has no data file, as dataFileAtStart also shows.
    QVERIFY(!f.action("actionAutoSave")->isEnabled());
    QVERIFY(w.job().dataFileName().isEmpty());
    QCOMPARE(w.panelText(StatusSink::Panel::Position), QStringLiteral("0/0"));
}

// View > Sort by name puts a gathered folder in name order at once, keeps
// the current file and its assignment, and is the order of the next start;
// refused while the window is busy, the mark stays on the order in force.
void TestMainWindow::sortMenuReordersAndIsRemembered() {
    WindowFixture f;
    // AddFile=1 makes the second drop append to the list instead of replacing it, so the gathered
    // order is b then a.
    f.settings({"keep"}, {f.path("keep/")},
               "[Window]\r\nOrder=Gathered\r\n[Advanced]\r\nAddFile=1\r\n");
    const QString b = f.bmp("in/b.bmp");
    const QString a = f.bmp("in/a.bmp");
    MainWindow& w = f.start();
    QVERIFY(f.drop({b}));
    QVERIFY(f.drop({a})); // added: b, then a
    QCOMPARE(w.job().files(), (QStringList{b, a}));
    // File 0 (b) is assigned and made current before the reorder, so both the assignment and the
    // current file must move with b to index 1.
    w.job().setAssignment(0, f.path("keep/"));
    f.console().goToFile(0);

    f.action("actionOrderName")->trigger();
    QCOMPARE(w.job().files(), (QStringList{a, b}));
    QCOMPARE(w.job().currentFile(), b);
    QCOMPARE(w.job().assignment(1), f.path("keep/"));
    QCOMPARE(f.fileBox()->currentIndex(), 1);
    // QTRY_VERIFY polls the settings file, so the write of Order=Name may come after the trigger
    // returns.
    QTRY_VERIFY(contentOf(f.path("velkar.INI")).contains("Order=Name"));

    {
        // While the Hold lives, the guard refuses the Gathered item: neither the file order nor
        // the check mark changes; the Hold is released at the closing brace.
        const CommandGuard::Hold busy = w.commandGuard().hold();
        f.action("actionOrderGathered")->trigger();
        QVERIFY(f.action("actionOrderName")->isChecked());
        QCOMPARE(w.job().files(), (QStringList{a, b}));
    }

    // A fresh fixture given a copy of the first one's settings starts with Name checked, so the
    // order is read back at start.
    WindowFixture again;
    again.write(QStringLiteral("velkar.INI"), contentOf(f.path("velkar.INI")));
    again.start();
    QVERIFY(again.action("actionOrderName")->isChecked());
}

// Only a single argument ending in .ini, in upper or lower case, replaces the settings file; two
// arguments or another extension leave the window's own settings, whose first destination is own.
void TestMainWindow::settingsFileChoice_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("firstDestination");
    QTest::newRow("no argument") << QStringList() << "own";
    QTest::newRow("one ini elsewhere") << QStringList{"@other/other.ini"} << "other";
    QTest::newRow("upper-case INI") << QStringList{"@other/OTHER.INI"} << "OTHER";
    QTest::newRow("two arguments") << QStringList{"@other/other.ini", "x"} << "own";
    QTest::newRow("another extension") << QStringList{"@other/other.txt"} << "own";
}

void TestMainWindow::settingsFileChoice() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, firstDestination);
    WindowFixture f;
    f.settings({"own"}, {"/own/"});
    f.write("other/other.ini", "[Folder]\r\nSendName=other\r\nSendFolder=/o/\r\n");
    f.write("other/OTHER.INI", "[Folder]\r\nSendName=OTHER\r\nSendFolder=/O/\r\n");
    // The @ stands for the fixture's folder, which is known only at run time.
    for (QString& a : arguments)
        a.replace(QLatin1Char('@'), f.dir.path() + QLatin1Char('/'));
    f.start(arguments);
    // Three entries: cancel, the single destination of whichever settings file was read, and
    // trash.
    QCOMPARE(f.destinationBox()->count(), 3);
    QCOMPARE(f.destinationBox()->itemText(1), firstDestination);
}

// A velkar.KVX beside the program is loaded even when a data file is named on the command line;
// only a named file with no default loads, and then AutoSave stays disabled.
void TestMainWindow::dataFileAtStart_data() {
    QTest::addColumn<bool>("defaultExists");
    QTest::addColumn<bool>("argument");
    QTest::addColumn<QString>("loaded"); // which picture list came in
    QTest::addColumn<bool>("autoSaveEnabled");
    QTest::newRow("default only") << true << false << "default.bmp" << true;
    QTest::newRow("default wins over argument") << true << true << "default.bmp" << true;
    QTest::newRow("argument without default") << false << true << "job.bmp" << false;
    QTest::newRow("neither") << false << false << "" << false;
}

void TestMainWindow::dataFileAtStart() {
    QFETCH(bool, defaultExists);
    QFETCH(bool, argument);
    QFETCH(QString, loaded);
    QFETCH(bool, autoSaveEnabled);
    WindowFixture f;
    const QString d = f.bmp("default.bmp");
    const QString j = f.bmp("job.bmp");
    if (defaultExists)
        f.write("velkar.KVX", dataFileBytes({d}, {QString()}, 0));
    const QString job = f.write("jobs/job.kvx", dataFileBytes({j}, {QString()}, 0));
    MainWindow& w = f.start(argument ? QStringList{job} : QStringList());
    QVERIFY(f.messages->errors().isEmpty());
    // An empty name in the loaded column means nothing came in, and the title stays bare.
    if (loaded.isEmpty()) {
        QCOMPARE(w.job().fileCount(), 0);
        QCOMPARE(w.windowTitle(), QStringLiteral("VELKAR"));
    } else {
        QCOMPARE(w.job().files(), QStringList{f.path(loaded)});
        QCOMPARE(w.job().currentIndex(), 0);
        QCOMPARE(f.fileBox()->currentIndex(), 0);
    }
    QCOMPARE(f.action("actionAutoSave")->isEnabled(), autoSaveEnabled);
    // Only when the argument's file is the one loaded does its path become the data file; the
    // title shows its file name, and Save As offers that path.
    if (argument && !defaultExists) {
        QCOMPARE(w.job().dataFileName(), job);
        QCOMPARE(w.windowTitle(), QStringLiteral("job.kvx - VELKAR"));
        // The save dialog proposes the loaded file's name.
        f.dialogs->setNextCancel();
        f.action("actionSaveAs")->trigger();
        QCOMPARE(f.dialogs->lastRequest().fileName, job);
    }
}

void TestMainWindow::startCompletesWhenDataFileFails() {
    WindowFixture f;
    // A missing data file named on the command line gives exactly one error, but the window is
    // still shown, empty and untitled.
    MainWindow& w = f.start({f.path("missing.kvx")});
    QVERIFY(w.isVisible());
    QCOMPARE(f.messages->errors().size(), 1);
    QCOMPARE(w.job().fileCount(), 0);
    QCOMPARE(w.windowTitle(), QStringLiteral("VELKAR"));
}

void TestMainWindow::autoSaveAtClose_data() {
    QTest::addColumn<bool>("autoSave");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestMainWindow::autoSaveAtClose() {
    QFETCH(bool, autoSave);
    WindowFixture f;
    const QString a = f.bmp("a.bmp");
    const QString b = f.bmp("b.bmp");
    // The default velkar.KVX holds two unassigned files, and the settings turn AutoSave on or
    // leave it off.
    f.settings({"x"}, {"/x/"}, autoSave ? "[Advanced]\r\nAutoSave=1\r\n" : "");
    const QByteArray before = dataFileBytes({a, b}, {QString(), QString()}, 0);
    const QString data = f.write("velkar.KVX", before);
    MainWindow& w = f.start();
    QCOMPARE(f.action("actionAutoSave")->isChecked(), autoSave);
    w.job().setAssignment(0, "/x/");
    // With AutoSave the job is written on a worker first, and the window
    // closes once it is on disk.
    QCOMPARE(w.close(), !autoSave);
    // QTRY_VERIFY waits for the hide that follows the worker's save; without AutoSave the window
    // is already hidden.
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(f.messages->errors().isEmpty());
    QFile file(data);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    // With AutoSave the file holds file 0's new assignment; without it the file is byte for byte
    // as before, so a plain close writes nothing.
    if (autoSave)
        QCOMPARE(after, dataFileBytes({a, b}, {"/x/", QString()}, 0));
    else
        QCOMPARE(after, before);
}

// AutoSave is on, but gathering files cleared the data file name, so close has nothing to write
// and returns true with no error.
void TestMainWindow::autoSaveWithoutDataFileStillCloses() {
    WindowFixture f;
    f.settings({}, {}, "[Advanced]\r\nAutoSave=1\r\n");
    const QString a = f.bmp("a.bmp");
    f.write("velkar.KVX", dataFileBytes({a}, {QString()}, 0));
    MainWindow& w = f.start();
    // Gathering files takes the job away from its data file.
    f.dialogs->setNextFileNames({f.bmp("b.bmp")});
    f.action("actionSelectFiles")->trigger();
    QVERIFY(w.job().dataFileName().isEmpty());
    QVERIFY(w.close());
    QVERIFY(f.messages->errors().isEmpty());
}

void TestMainWindow::failedAutoSaveKeepsTheWindowOpen() {
    WindowFixture f;
    f.settings({"x"}, {"/x/"}, "[Advanced]\r\nAutoSave=1\r\n");
    const QString a = f.bmp("a.bmp");
    const QString data = f.write("velkar.KVX", dataFileBytes({a}, {QString()}, 0));
    MainWindow& w = f.start();
    w.job().setAssignment(0, "/x/");
    // Something now stands where the data file was, and cannot be written
    // as a file: the save fails, and closing would lose the assignment.
    QVERIFY(QFile::remove(data));
    QVERIFY(QDir().mkdir(data));
    // close returns false, and the failed save is reported once; the window stays, commands are
    // enabled again, and the assignment is still held in memory.
    QVERIFY(!w.close());
    QTRY_COMPARE(f.messages->errors().size(), 1);
    QVERIFY(w.isVisible());
    QVERIFY(w.commandsEnabled());
    QCOMPARE(w.job().assignment(0), QStringLiteral("/x/"));
    // Once the way is clear again, closing saves and closes.
    QVERIFY(QDir().rmdir(data));
    // With the folder gone, the second close again starts the save and returns false, then hides
    // the window once the file is written; the error count stays at one.
    QVERIFY(!w.close());
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(f.messages->errors().size(), 1);
    QFile saved(data);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), dataFileBytes({a}, {"/x/"}, 0));
}

// The pictures of the default job are on a drive that is not mounted: the
// start says where they were looked for, and neither AutoSave at close nor
// a save overwrites the data file with the empty job.
void TestMainWindow::jobOnUnmountedDriveSurvivesAutoSave() {
    WindowFixture f;
    f.settings({"x"}, {"/x/"}, "[Advanced]\r\nAutoSave=1\r\n");
    // The path is put in native form because the start's error text is searched for exactly this
    // string.
    const QString gone = QDir::toNativeSeparators(f.path("unmounted/photos/"));
    const QByteArray before =
        dataFileBytes({gone + "a.jpg", gone + "b.jpg"}, {"/x/", QString()}, 1);
    const QString data = f.write("velkar.KVX", before);
    const auto onDisk = [&] {
        QFile file(data);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    };

    MainWindow& w = f.start();
    QVERIFY(w.isVisible());
    QCOMPARE(f.messages->errors().size(), 1);
    QVERIFY2(f.messages->errors().constFirst().contains(gone),
             qPrintable(f.messages->errors().constFirst()));
    // None of the listed pictures exist, so the job loads empty even though the data file names
    // two.
    QCOMPARE(w.job().fileCount(), 0);

    f.dialogs->setNextCancel();
    f.action("actionSave")->trigger(); // asks for a name: there is no data file
    QCOMPARE(f.dialogs->lastRequest().title, QStringLiteral("ﾃﾞｰﾀﾌｧｲﾙを保存"));
    // onDisk rereads the file each time; the same bytes after the cancelled save and after close
    // show that neither wrote the empty job.
    QCOMPARE(onDisk(), before);
    // close returns true at once, so no save was waited for even though AutoSave is on.
    QVERIFY(w.close());
    QCOMPARE(onDisk(), before);
}

// Some files of the default job are gone: the message panel says how many,
// and still does once the first picture has been decoded.
void TestMainWindow::missingFilesAreCountedAtStart() {
    // Two of the four listed files are gone; the remaining a and b keep their order, and a is
    // current at index 0.
    WindowFixture f;
    const QString a = f.write("a.jpg", test::encodeJpeg(64, 48));
    const QString b = f.bmp("b.bmp");
    f.write("velkar.KVX", dataFileBytes({f.path("gone1.jpg"), a, f.path("gone2.bmp"), b},
                                        {QString(), QString(), QString(), QString()}, 1));
    MainWindow& w = f.start();
    QVERIFY(f.messages->errors().isEmpty());
    QCOMPARE(w.job().files(), (QStringList{a, b}));
    QCOMPARE(w.job().currentIndex(), 0);
    // Decoding is allowed to finish first, so the count is checked after the first picture's
    // decode as well.
    QTRY_VERIFY(!f.pictureArea()->isDecoding());
    QVERIFY(!f.pictureArea()->picture().needsDecoding());
    QCOMPARE(w.panelText(StatusSink::Panel::Message), statusText::missingFilesDropped(2));
}

// A notice about the start itself (the single-instance guard could not
// work, say) comes after what the data file's load said, and stays once the
// first picture has been decoded.
void TestMainWindow::startNoticeFollowsWhatTheLoadSaid_data() {
    QTest::addColumn<bool>("missingFile");
    QTest::newRow("every file there") << false;
    QTest::newRow("a file missing") << true;
}

// The notice follows the load's message after " / " when a file was missing, and stands alone
// otherwise; QTRY_COMPARE lets the panel settle after decoding.
void TestMainWindow::startNoticeFollowsWhatTheLoadSaid() {
    QFETCH(bool, missingFile);
    WindowFixture f;
    QStringList files{f.write("a.jpg", test::encodeJpeg(64, 48))};
    if (missingFile)
        files.prepend(f.path("gone.jpg"));
    // One empty assignment is given for each listed file.
    f.write("velkar.KVX", dataFileBytes(files, QStringList(files.size(), QString()), 0));
    MainWindow& w = f.start();
    const QString notice = QStringLiteral("二重起動の確認なし");
    w.showStartNotice(notice);
    QTRY_VERIFY(!f.pictureArea()->picture().needsDecoding());
    QTRY_COMPARE(w.panelText(StatusSink::Panel::Message),
                 missingFile ? statusText::missingFilesDropped(1) + QStringLiteral(" / ") + notice
                             : notice);
}

// A negative expected value is an offset from the panel's right edge, so a 400-pixel panel with
// the box at x 180 and offset -6 wants 400 - 6 - 180 = 214; a window width of 0 means the panel
// itself is shrunk.
void TestMainWindow::fileBoxWidth_data() {
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("expected");
    QTest::newRow("limited by FileMaxWidth") << 150 << 800 << 150;
    QTest::newRow("narrow window: up to the panel's edge") << 300 << 425 << -6;
    // A 150-pixel panel with FileMaxWidth 300 still gives the box 40, the lower bound of the rule.
    QTest::newRow("very narrow panel keeps a usable box") << 300 << 0 << 40;
}

void TestMainWindow::fileBoxWidth() {
    QFETCH(int, maxWidth);
    QFETCH(int, windowWidth);
    QFETCH(int, expected);
    WindowFixture f;
    f.settings({}, {}, "[Advanced]\r\nFileMaxWidth=" + QByteArray::number(maxWidth) + "\r\n");
    MainWindow& w = f.start();
    QWidget* panel = f.topPanel();
    // processEvents lets the layout apply the new width before the box's width is read.
    if (windowWidth > 0) {
        w.resize(windowWidth, 300);
        QCoreApplication::processEvents();
    } else {
        // Narrower than the window itself allows: only the rule's lower bound
        // keeps the box usable.
        panel->resize(150, panel->height());
    }
    const int want = expected < 0 ? panel->width() + expected - f.fileBox()->x() : expected;
    QCOMPARE(f.fileBox()->width(), want);
}

// The window title keeps the whole file name; the application title drops only the last extension,
// so photo.sort.kvx becomes photo.sort; an empty name leaves both bare.
void TestMainWindow::titles() {
    WindowFixture f;
    MainWindow& w = f.start();
    w.updateTitle(QStringLiteral("/sort/photo.sort.kvx"));
    QCOMPARE(w.windowTitle(), QStringLiteral("photo.sort.kvx - VELKAR"));
    QCOMPARE(w.applicationTitle(), QStringLiteral("photo.sort - VELKAR"));
    w.updateTitle(QString());
    QCOMPARE(w.windowTitle(), QStringLiteral("VELKAR"));
    QCOMPARE(w.applicationTitle(), QStringLiteral("VELKAR"));
}

void TestMainWindow::viewerAndEditor() {
    WindowFixture f;
    // The viewer's program is quoted because it contains a blank; what follows the quotes becomes
    // its leading arguments, and the picture path, blanks and all, is appended as one more
    // argument.
    f.settings({}, {},
               "[Advanced]\r\nGraphicViewer=\"/opt/my viewer\" --fit\r\nKVXEditor=editor\r\n");
    MainWindow& w = f.start();
    const QString picture = f.bmp("with blank/a b.bmp");
    f.dialogs->setNextFileNames({picture});
    f.action("actionSelectFiles")->trigger();
    f.action("actionOpenInViewer")->trigger();
    QCOMPARE(f.processes->starts().size(), 1);
    QCOMPARE(f.processes->starts().at(0).program, QStringLiteral("/opt/my viewer"));
    QCOMPARE(f.processes->starts().at(0).arguments, (QStringList{"--fit", picture}));

    // The editor's item is offered once the Advanced menu has seen a data
    // file.
    w.job().setDataFileName(f.path("d x.kvx"));
    f.openMenu("menuAdvanced");
    f.action("actionEditDataFile")->trigger();
    QCOMPARE(f.processes->starts().size(), 2);
    QCOMPARE(f.processes->starts().at(1).program, QStringLiteral("editor"));
    QCOMPARE(f.processes->starts().at(1).arguments, QStringList{f.path("d x.kvx")});

    // Without a viewer the desktop's own program opens the picture.
    w.job().settings.graphicViewer.clear();
    f.action("actionOpenInViewer")->trigger();
    QCOMPARE(f.processes->opened(), QList<QUrl>{QUrl::fromLocalFile(picture)});
}

// Saving into a folder that does not exist fails inside the command; the failure is reported once,
// commands come back, and a later command still works.
void TestMainWindow::handlerErrorIsReportedAndWindowGoesOn() {
    WindowFixture f;
    MainWindow& w = f.start();
    w.job().setDataFileName(f.path("no such folder/job.kvx"));
    f.action("actionSave")->trigger();
    QTRY_COMPARE(f.messages->errors().size(), 1);
    QTRY_VERIFY(w.commandsEnabled());
    QVERIFY(f.messages->errors().at(0).contains(QStringLiteral("no such folder")));
    // The window keeps working.
    f.dialogs->setNextFileNames({f.bmp("a.bmp")});
    f.action("actionSelectFiles")->trigger();
    QCOMPARE(w.job().fileCount(), 1);
}

// While a Hold lives, commands are disabled, close is refused, the top panel is hidden and every
// top menu is disabled; leaving the block releases it, and close then succeeds.
void TestMainWindow::commandGuardRefusesClose() {
    WindowFixture f;
    MainWindow& w = f.start();
    {
        const CommandGuard::Hold hold = w.commandGuard().hold();
        QVERIFY(!w.commandsEnabled());
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QVERIFY(!f.topPanel()->isVisible());
        for (const char* menu :
             {"menuFile", "menuView", "menuSettings", "menuAdvanced", "menuHelp"})
            QVERIFY2(!f.menuAction(QLatin1String(menu))->isEnabled(), menu);
    }
    QVERIFY(w.commandsEnabled());
    QVERIFY(f.topPanel()->isVisible());
    QVERIFY(w.close());
}

// With no stored geometry, the window takes three quarters of the available area in each direction
// (1920x1040 gives 1440x780) and is centred to within a pixel, since halving an odd size rounds.
void TestMainWindow::firstStartOpensAtThreeQuartersOfTheScreen() {
    WindowFixture f;
    MainWindow& w = f.start();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(w.size(), QSize(screen.width() * 3 / 4, screen.height() * 3 / 4));
    QVERIFY(qAbs(w.geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(w.geometry().center().y() - screen.center().y()) <= 1);
    QCOMPARE(w.minimumSize(), QSize(425, 290));
}

// Closing appends a [Window] section after the existing lines, with a blank line before it, and a
// later start on the same fixture restores that geometry.
void TestMainWindow::geometryOfTheLastCloseIsRestored() {
    WindowFixture f;
    f.settings({"own"}, {"/own/"}, "[Setting]\r\nJPEGScale=2\r\n");
    {
        MainWindow& w = f.start();
        w.setGeometry(QRect(30, 40, 500, 350));
        QCoreApplication::processEvents();
        QVERIFY(w.close());
    }
    QFile ini(f.path("velkar.INI"));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray saved = ini.readAll();
    ini.close();
    // Every other line as it was; the window in a section of its own.
    QVERIFY(saved.startsWith("[Folder]\r\nSendName=own\r\nSendFolder=/own/\r\n"
                             "[Setting]\r\nJPEGScale=2\r\n\r\n[Window]\r\n"));

    MainWindow& again = f.start();
    QCOMPARE(again.geometry(), QRect(30, 40, 500, 350));
    QVERIFY(!again.isMaximized());
    QCOMPARE(f.destinationBox()->itemText(1), QStringLiteral("own"));

    // A maximized close restarts maximized, while the normal size stays the 500x350 given earlier.
    again.showMaximized();
    QTRY_VERIFY(again.isMaximized());
    QVERIFY(again.close());
    MainWindow& maximized = f.start();
    QTRY_VERIFY(maximized.isMaximized());
    // The size to go back to is still the one the user gave.
    QCOMPARE(maximized.normalGeometry().size(), QSize(500, 350));
}

// A stored position far off every screen is dropped but the stored size is kept; the window lies
// wholly within the primary screen, centred horizontally.
void TestMainWindow::storedPositionOffEveryScreenIsIgnored() {
    WindowFixture f;
    f.settings({}, {}, "[Window]\r\nLeft=-20000\r\nTop=15000\r\nWidth=520\r\nHeight=330\r\n");
    MainWindow& w = f.start();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(w.size(), QSize(520, 330));
    QVERIFY(screen.contains(w.geometry()));
    QVERIFY(qAbs(w.geometry().center().x() - screen.center().x()) <= 1);
}

QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
