// The main window: start-up, menus, options, title, resize, external
// programs, the standard error report and the busy lock.

#include "support_window.h"

#include "core/DataFile.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QStatusBar>
#include <QTest>

using namespace velkar;
using velkar::test::WindowFixture;

// Each test starts its own window through a fresh WindowFixture. The fixture's dialog, process and
// message recorders stand in for user choices and let the tests check the window's effects.
class TestMain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsEmptyWithoutArguments();
    void settingsFileChoice_data();
    void settingsFileChoice();
    void dataFileAtStart_data();
    void dataFileAtStart();
    void startCompletesWhenDataFileFails();
    void autoSaveAtClose_data();
    void autoSaveAtClose();
    void autoSaveWithoutDataFileStillCloses();
    void failedAutoSaveKeepsTheWindowOpen();
    void menuItems_data();
    void menuItems();
    void advancedMenuFollowsSetting();
    void viewMenuFollowsCurrentFile();
    void advancedMenuOpening();
    void scaleItemsSetScale();
    void togglesFlipOptionsOnly();
    void statusBarToggle();
    void fileBoxWidth_data();
    void fileBoxWidth();
    void titles();
    void viewerAndEditor();
    void handlerErrorIsReportedAndWindowGoesOn();
    void busyLockRefusesClose();
};

// With no settings file, the destination box holds only the cancel entry and nothing is selected.
// The title is bare, auto save is disabled because there is no data file, and Position reads
// "0/0".
void TestMain::startsEmptyWithoutArguments() {
    WindowFixture f;
    TFMain& w = f.start();
    QCOMPARE(w.fileNameBox()->count(), 0);
    QCOMPARE(w.sendToBox()->count(), 1);
    QCOMPARE(w.sendToBox()->itemText(0), QStringLiteral("取り消し"));
    QCOMPARE(w.sendToBox()->currentIndex(), -1);
    QCOMPARE(w.windowTitle(), QStringLiteral("VELKAR"));
    QVERIFY(!w.action("MAAutoSave")->isEnabled());
    QVERIFY(w.job().dataFileName().isEmpty());
    QCOMPARE(w.panelText(StatusSink::Panel::Position), QStringLiteral("0/0"));
}

// Every '@' becomes the fixture directory. Only a single argument ending in .ini, in any letter
// case, replaces the default settings. Two arguments, or another extension, fall back to the
// fixture's own settings. Box count 2 means the cancel entry plus one destination.
void TestMain::settingsFileChoice_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("firstDestination");
    QTest::newRow("no argument") << QStringList() << "own";
    QTest::newRow("one ini elsewhere") << QStringList{"@other/other.ini"} << "other";
    QTest::newRow("upper-case INI") << QStringList{"@other/OTHER.INI"} << "OTHER";
    QTest::newRow("two arguments") << QStringList{"@other/other.ini", "x"} << "own";
    QTest::newRow("another extension") << QStringList{"@other/other.txt"} << "own";
}

void TestMain::settingsFileChoice() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, firstDestination);
    WindowFixture f;
    f.settings({"own"}, {"/own/"});
    f.write("other/other.ini", "[Folder]\r\nSendName=other\r\nSendFolder=/o/\r\n");
    f.write("other/OTHER.INI", "[Folder]\r\nSendName=OTHER\r\nSendFolder=/O/\r\n");
    for (QString& a : arguments)
        a.replace(QLatin1Char('@'), f.dir.path() + QLatin1Char('/'));
    TFMain& w = f.start(arguments);
    QCOMPARE(w.sendToBox()->count(), 2);
    QCOMPARE(w.sendToBox()->itemText(1), firstDestination);
}

// velkar.KVX in the fixture directory acts as the default data file. It loads even when an
// argument names another file. The argument's file loads only when no default exists. Auto save is
// enabled only in the rows where the default was loaded.
void TestMain::dataFileAtStart_data() {
    QTest::addColumn<bool>("defaultExists");
    QTest::addColumn<bool>("argument");
    QTest::addColumn<QString>("loaded"); // which picture list came in
    QTest::addColumn<bool>("autoSaveEnabled");
    QTest::newRow("default only") << true << false << "default.bmp" << true;
    QTest::newRow("default wins over argument") << true << true << "default.bmp" << true;
    QTest::newRow("argument without default") << false << true << "job.bmp" << false;
    QTest::newRow("neither") << false << false << "" << false;
}

void TestMain::dataFileAtStart() {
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
    TFMain& w = f.start(argument ? QStringList{job} : QStringList());
    QVERIFY(f.messages->errors().isEmpty());
    if (loaded.isEmpty()) {
        QCOMPARE(w.job().fileCount(), 0);
        QCOMPARE(w.windowTitle(), QStringLiteral("VELKAR"));
    } else {
        QCOMPARE(w.job().files(), QStringList{f.path(loaded)});
        QCOMPARE(w.job().currentIndex(), 0);
        QCOMPARE(w.fileNameBox()->currentIndex(), 0);
    }
    QCOMPARE(w.action("MAAutoSave")->isEnabled(), autoSaveEnabled);
    // When the argument's file is the one loaded, the job keeps its full path and the title shows
    // its file name. setNextCancel makes the save dialog cancel, so nothing is written, but the
    // request still records the name it proposed.
    if (argument && !defaultExists) {
        QCOMPARE(w.job().dataFileName(), job);
        QCOMPARE(w.windowTitle(), QStringLiteral("job.kvx - VELKAR"));
        // The save dialog proposes the loaded file's name.
        f.dialogs->setNextCancel();
        w.action("MFSaveAsRename")->trigger();
        QCOMPARE(f.dialogs->lastRequest().fileName, job);
    }
}

// A data file that cannot be loaded gives exactly one error, yet the window still appears with an
// empty job and a bare title.
void TestMain::startCompletesWhenDataFileFails() {
    WindowFixture f;
    TFMain& w = f.start({f.path("missing.kvx")});
    QVERIFY(w.isVisible());
    QCOMPARE(f.messages->errors().size(), 1);
    QCOMPARE(w.job().fileCount(), 0);
    QCOMPARE(w.windowTitle(), QStringLiteral("VELKAR"));
}

void TestMain::autoSaveAtClose_data() {
    QTest::addColumn<bool>("autoSave");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

// With auto save on, closing writes the new assignment into the default data file. With it off,
// the file's bytes stay exactly as they were written.
void TestMain::autoSaveAtClose() {
    QFETCH(bool, autoSave);
    WindowFixture f;
    const QString a = f.bmp("a.bmp");
    const QString b = f.bmp("b.bmp");
    f.settings({"x"}, {"/x/"}, autoSave ? "[Advanced]\r\nAutoSave=1\r\n" : "");
    const QByteArray before = dataFileBytes({a, b}, {QString(), QString()}, 0);
    const QString data = f.write("velkar.KVX", before);
    TFMain& w = f.start();
    QCOMPARE(w.action("MAAutoSave")->isChecked(), autoSave);
    w.job().setAssignment(0, "/x/");
    QVERIFY(w.close());
    QFile file(data);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    if (autoSave)
        QCOMPARE(after, dataFileBytes({a, b}, {"/x/", QString()}, 0));
    else
        QCOMPARE(after, before);
}

// Selecting files clears the data file name. Closing with auto save on and no data file then
// closes without any error.
void TestMain::autoSaveWithoutDataFileStillCloses() {
    WindowFixture f;
    f.settings({}, {}, "[Advanced]\r\nAutoSave=1\r\n");
    const QString a = f.bmp("a.bmp");
    f.write("velkar.KVX", dataFileBytes({a}, {QString()}, 0));
    TFMain& w = f.start();
    // Gathering files takes the job away from its data file.
    f.dialogs->setNextFileNames({f.bmp("b.bmp")});
    w.action("MFFileSelect")->trigger();
    QVERIFY(w.job().dataFileName().isEmpty());
    QVERIFY(w.close());
    QVERIFY(f.messages->errors().isEmpty());
}

// Replacing the data file with a directory makes the save fail. Close is then refused, one error
// is reported, and the assignment is kept. Once the directory is removed, close saves the expected
// bytes and succeeds.
void TestMain::failedAutoSaveKeepsTheWindowOpen() {
    WindowFixture f;
    f.settings({"x"}, {"/x/"}, "[Advanced]\r\nAutoSave=1\r\n");
    const QString a = f.bmp("a.bmp");
    const QString data = f.write("velkar.KVX", dataFileBytes({a}, {QString()}, 0));
    TFMain& w = f.start();
    w.job().setAssignment(0, "/x/");
    // Something now stands where the data file was, and cannot be written
    // as a file: the save fails, and closing would lose the assignment.
    QVERIFY(QFile::remove(data));
    QVERIFY(QDir().mkdir(data));
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QCOMPARE(f.messages->errors().size(), 1);
    QCOMPARE(w.job().assignment(0), QStringLiteral("/x/"));
    // Once the way is clear again, closing saves and closes.
    QVERIFY(QDir().rmdir(data));
    QVERIFY(w.close());
    QFile saved(data);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), dataFileBytes({a}, {"/x/"}, 0));
}

// Each row holds an object name, a caption with its & mnemonic, and a shortcut. Only MFDataSave
// (Ctrl+S) and MVNextBlank (Ctrl+N) have shortcuts. The menu titles such as MFile are looked up as
// actions too.
void TestMain::menuItems_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    const QKeySequence none;
    const struct {
        const char* name;
        const char* caption;
        QKeySequence shortcut;
    } items[] = {
        {"MFFileSelect", "ﾌｧｲﾙ選択(&F)...", none},
        {"MFOpenData", "ﾃﾞｰﾀを開く(&O)...", none},
        {"MFDataSave", "上書き保存(&S)", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"MFSaveAsRename", "名前を付けて保存(&R)...", none},
        {"MFMove", "移動(&M)", none},
        {"MFCopy", "ｺﾋﾟｰ(&C)", none},
        {"MFExit", "終了(&X)", none},
        {"MVNextBlank", "次の未指定ﾌｧｲﾙ(&N)", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"MVGoTop", "最初のﾌｧｲﾙ(T)", none},
        {"MVLastSend", "最後の指定済みﾌｧｲﾙ(&L)", none},
        {"MVGViewer", "画像ビュアーで表示(&V)", none},
        {"MSSendFolder", "送り先(&F)...", none},
        {"MSSetting", "動作設定(&S)...", none},
        {"MAJpegGrayScale", "ｸﾞﾚｰｽｹｰﾙ(&G)", none},
        {"MAJpegSpeed", "スピード優先(&S)", none},
        {"MACFull", "ﾌﾙｻｲｽﾞ(&F)", none},
        {"MACHalf", "ﾊｰﾌｻｲｽﾞ(&H)", none},
        {"MACQuarter", "1/4ｻｲｽﾞ(&Q)", none},
        {"MACEighth", "1/8ｻｲｽﾞ(&E)", none},
        {"MACAutoSize", "ｵｰﾄｻｲｽﾞ(&A)", none},
        {"MAStatusBar", "ｽﾃｰﾀｽﾊﾞｰ(&T)", none},
        {"MARecursiveSearch", "再帰検索(&R)", none},
        {"MAAutoSave", "ｵｰﾄｾｰﾌﾞ(&A)", none},
        {"MAAddFile", "ﾌｧｲﾙ追加(&F)", none},
        {"MANumberSend", "番号で送る(&N)", none},
        {"MANumSave", "番号を保存(&B)...", none},
        {"MASendNumberReset", "番号ﾘｾｯﾄ(&D)", none},
        {"MAKVXEdit", "ﾃﾞｰﾀﾌｧｲﾙ編集(&E)", none},
        {"MAFileSeparate", "ﾌｧｲﾙ選り分け(&Y)", none},
        {"MHContents", "目次(&C)", none},
        {"MHAbout", "ﾊﾞｰｼﾞｮﾝ情報(&A)", none},
        {"MFile", "ﾌｧｲﾙ(&F)", none},
        {"MView", "表示(&V)", none},
        {"MVNextSend", "次の指定送り先(S)", none},
        {"MSetting", "設定(&S)", none},
        {"MAdvanced", "高度(&A)", none},
        {"MAJpegScale", "ｽｹｰﾙ(&C)", none},
        {"MHelp", "ﾍﾙﾌﾟ(&H)", none},
    };
    for (const auto& item : items)
        QTest::newRow(item.name) << QString::fromLatin1(item.name)
                                 << QString::fromUtf8(item.caption) << item.shortcut;
}

void TestMain::menuItems() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    WindowFixture f;
    TFMain& w = f.start();
    // The action is looked up by its Latin-1 object name. QVERIFY2 stops the test with that name
    // before a missing action could be dereferenced.
    QAction* item = w.action(name.toLatin1().constData());
    QVERIFY2(item, qPrintable(name));
    QCOMPARE(item->text(), caption);
    QCOMPARE(item->shortcut(), shortcut);
}

// Default settings hide the Advanced menu. AdvancedMenu=1 shows it, and StatusBar=0 both hides the
// bar and unchecks its toggle. Each case needs its own fixture, since settings are read at start.
void TestMain::advancedMenuFollowsSetting() {
    WindowFixture f;
    QVERIFY(!f.start().action("MAdvanced")->isVisible());
    WindowFixture g;
    g.settings({}, {}, "[Advanced]\r\nAdvancedMenu=1\r\nStatusBar=0\r\nNumberSend=0\r\n");
    TFMain& w = g.start();
    QVERIFY(w.action("MAdvanced")->isVisible());
    QVERIFY(!w.statusBar()->isVisible());
    QVERIFY(!w.action("MAStatusBar")->isChecked());
}

// MViewClick recomputes the items' enabled state. All five view items are disabled while there is
// no current file and enabled once a file has been gathered.
void TestMain::viewMenuFollowsCurrentFile() {
    WindowFixture f;
    TFMain& w = f.start();
    const char* items[] = {"MVNextBlank", "MVNextSend", "MVGoTop", "MVLastSend", "MVGViewer"};
    w.MViewClick();
    for (const char* name : items)
        QVERIFY2(!w.action(name)->isEnabled(), name);
    f.dialogs->setNextFileNames({f.bmp("a.bmp")});
    w.action("MFFileSelect")->trigger();
    w.MViewClick();
    for (const char* name : items)
        QVERIFY2(w.action(name)->isEnabled(), name);
}

// Each MAdvancedClick refreshes the menu. While gray scale is on, the speed item stays checked but
// disabled. The editor item needs both an editor and a data file name. Turning gray scale off
// enables the speed item again.
void TestMain::advancedMenuOpening() {
    WindowFixture f;
    f.settings({}, {}, "[Advanced]\r\nJPEGGrayScale=1\r\nJPEGLoadSpeed=1\r\nKVXEditor=ed\r\n");
    TFMain& w = f.start();
    w.MAdvancedClick();
    QVERIFY(!w.action("MAJpegSpeed")->isEnabled());
    QVERIFY(w.action("MAJpegSpeed")->isChecked());
    // The editor needs a data file as well as an editor.
    QVERIFY(!w.action("MAKVXEdit")->isEnabled());
    w.job().setDataFileName(f.path("x.kvx"));
    w.MAdvancedClick();
    QVERIFY(w.action("MAKVXEdit")->isEnabled());
    w.action("MAJpegGrayScale")->trigger();
    w.MAdvancedClick();
    QVERIFY(w.action("MAJpegSpeed")->isEnabled());
}

// As asserted here, quarter size sets jpegScale to 2. SetBehaviour with 3 then makes the menu
// check Eighth and uncheck Quarter.
void TestMain::scaleItemsSetScale() {
    WindowFixture f;
    TFMain& w = f.start();
    w.action("MACQuarter")->trigger();
    QCOMPARE(int(w.job().settings.jpegScale), 2);
    w.SetBehaviour(true, 3);
    w.MAdvancedClick();
    QVERIFY(w.action("MACEighth")->isChecked());
    QVERIFY(!w.action("MACQuarter")->isChecked());
}

void TestMain::togglesFlipOptionsOnly() {
    WindowFixture f;
    TFMain& w = f.start();
    const struct {
        const char* name;
        bool Options::*option;
    } toggles[] = {{"MAJpegGrayScale", &Options::jpegGrayScale},
                   {"MAJpegSpeed", &Options::jpegSpeed},
                   {"MACAutoSize", &Options::autoScale},
                   {"MARecursiveSearch", &Options::recursiveSearch},
                   {"MAAddFile", &Options::addFile}};
    for (const auto& t : toggles) {
        QVERIFY(!(w.job().options.*t.option));
        w.action(t.name)->trigger();
        QVERIFY2(w.job().options.*t.option, t.name);
        w.action(t.name)->trigger();
        QVERIFY2(!(w.job().options.*t.option), t.name);
    }
    QVERIFY(!QFile::exists(f.path("velkar.INI")));
}

void TestMain::statusBarToggle() {
    WindowFixture f;
    TFMain& w = f.start();
    QVERIFY(w.statusBar()->isVisible());
    w.action("MAStatusBar")->trigger();
    QVERIFY(!w.statusBar()->isVisible());
    w.action("MAStatusBar")->trigger();
    QVERIFY(w.statusBar()->isVisible());
}

// A negative expected value is an offset from panel1's width: -206 means the panel width minus
// 206. Row one is capped at FileMaxWidth, 150. In row three the panel is forced down to 150, and
// the box is kept at a minimum of 40.
void TestMain::fileBoxWidth_data() {
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("expected");
    QTest::newRow("limited by FileMaxWidth") << 150 << 800 << 150;
    QTest::newRow("narrow window") << 300 << 425 << -206;
    QTest::newRow("very narrow panel keeps a usable box") << 300 << 0 << 40;
}

void TestMain::fileBoxWidth() {
    QFETCH(int, maxWidth);
    QFETCH(int, windowWidth);
    QFETCH(int, expected);
    WindowFixture f;
    f.settings({}, {}, "[Advanced]\r\nFileMaxWidth=" + QByteArray::number(maxWidth) + "\r\n");
    TFMain& w = f.start();
    if (windowWidth > 0) {
        w.resize(windowWidth, 300);
        QCoreApplication::processEvents();
    } else {
        // Narrower than the window itself allows: only the rule's lower bound
        // keeps the box usable.
        w.panel1()->resize(150, w.panel1()->height());
    }
    w.FormResize();
    // Negative rows are resolved against the panel width measured after the resize.
    const int want = expected < 0 ? w.panel1()->width() + expected : expected;
    QCOMPARE(w.fileNameBox()->width(), want);
}

// The window title shows the data file's name. The application title drops only the last
// extension, so "photo.sort.kvx" becomes "photo.sort". An empty name gives the bare title for
// both.
void TestMain::titles() {
    WindowFixture f;
    TFMain& w = f.start();
    w.UpdateTitle(QStringLiteral("/sort/photo.sort.kvx"));
    QCOMPARE(w.windowTitle(), QStringLiteral("photo.sort.kvx - VELKAR"));
    QCOMPARE(w.applicationTitle(), QStringLiteral("photo.sort - VELKAR"));
    w.UpdateTitle(QString());
    QCOMPARE(w.windowTitle(), QStringLiteral("VELKAR"));
    QCOMPARE(w.applicationTitle(), QStringLiteral("VELKAR"));
}

// The quoted viewer path, which contains a space, becomes the program, and the remaining words
// become arguments. The picture path is appended as a single argument despite its spaces. The
// editor gets the data file path as its only argument. With no viewer set, the picture is opened
// as a local-file URL.
void TestMain::viewerAndEditor() {
    WindowFixture f;
    f.settings({}, {},
               "[Advanced]\r\nGraphicViewer=\"/opt/my viewer\" --fit\r\nKVXEditor=editor\r\n");
    TFMain& w = f.start();
    const QString picture = f.bmp("with blank/a b.bmp");
    f.dialogs->setNextFileNames({picture});
    w.action("MFFileSelect")->trigger();
    w.action("MVGViewer")->trigger();
    QCOMPARE(f.processes->starts().size(), 1);
    QCOMPARE(f.processes->starts().at(0).program, QStringLiteral("/opt/my viewer"));
    QCOMPARE(f.processes->starts().at(0).arguments, (QStringList{"--fit", picture}));

    w.job().setDataFileName(f.path("d x.kvx"));
    w.MAKVXEditClick();
    QCOMPARE(f.processes->starts().size(), 2);
    QCOMPARE(f.processes->starts().at(1).arguments, QStringList{f.path("d x.kvx")});

    // Without a viewer the desktop's own program opens the picture.
    w.job().settings.graphicViewer.clear();
    w.action("MVGViewer")->trigger();
    QCOMPARE(f.processes->opened(), QList<QUrl>{QUrl::fromLocalFile(picture)});
}

// Saving into a folder that does not exist gives one error naming the folder. The window still
// accepts a file selection afterwards.
void TestMain::handlerErrorIsReportedAndWindowGoesOn() {
    WindowFixture f;
    TFMain& w = f.start();
    w.job().setDataFileName(f.path("no such folder/job.kvx"));
    w.action("MFDataSave")->trigger();
    QCOMPARE(f.messages->errors().size(), 1);
    QVERIFY(f.messages->errors().at(0).contains(QStringLiteral("no such folder")));
    // The window keeps working.
    f.dialogs->setNextFileNames({f.bmp("a.bmp")});
    w.action("MFFileSelect")->trigger();
    QCOMPARE(w.job().fileCount(), 1);
}

// EnableCommands(false) refuses close, hides panel1 and disables every top menu.
// EnableCommands(true) restores all of these, and close then succeeds.
void TestMain::busyLockRefusesClose() {
    WindowFixture f;
    TFMain& w = f.start();
    w.EnableCommands(false);
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QVERIFY(!w.panel1()->isVisible());
    for (const char* menu : {"MFile", "MView", "MSetting", "MAdvanced", "MHelp"})
        QVERIFY2(!w.action(menu)->isEnabled(), menu);
    w.EnableCommands(true);
    QVERIFY(w.panel1()->isVisible());
    QVERIFY(w.close());
}

QTEST_MAIN(TestMain)
#include "tst_main.moc"
