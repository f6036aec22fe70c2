// The menus of the main window: captions and shortcuts, what the View and
// Advanced menus update when they open, the option toggles, the scale items
// and the status bar item.

#include "support_window.h"

#include "app/PictureArea.h"
#include "dialogs/BehaviourDialog.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QStatusBar>
#include <QTest>

using namespace velkar;
using velkar::test::WindowFixture;

class TestMainMenus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void menuItems_data();
    void menuItems();
    void shortcutsAreUnique();
    void advancedMenuFollowsSetting();
    void viewMenuFollowsCurrentFile();
    void actualPixelsItemFollowsTheZoom();
    void advancedMenuOpening();
    void scaleItemsSetScale();
    void togglesFlipOptionsOnly();
    void statusBarToggle();
};

// Each row is named after the item's object name, so a failing row says which item it is; the
// caption includes its & mnemonic, so a moved or dropped mnemonic also fails.
void TestMainMenus::menuItems_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    // A default-constructed QKeySequence is empty, so a row that carries it requires the item to
    // have no shortcut at all.
    const QKeySequence none;
    const struct {
        const char* name;
        const char* caption;
        QKeySequence shortcut;
    } items[] = {
        {"actionSelectFiles", "ﾌｧｲﾙ選択(&F)...", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"actionOpenFolder", "フォルダを開く(&D)...",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {"actionOpenData", "ﾃﾞｰﾀを開く(&O)...", none},
        {"actionSave", "上書き保存(&S)", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"actionSaveAs", "名前を付けて保存(&R)...", none},
        {"actionMove", "移動(&M)", QKeySequence(Qt::CTRL | Qt::Key_M)},
        {"actionCopy", "ｺﾋﾟｰ(&C)", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
        {"actionExit", "終了(&X)", none},
        {"actionNextUnassigned", "次の未指定ﾌｧｲﾙ(&N)", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"actionFirstFile", "最初のﾌｧｲﾙ(T)", none},
        {"actionLastAssigned", "最後の指定済みﾌｧｲﾙ(&L)", none},
        {"actionOpenInViewer", "画像ビュアーで表示(&V)", none},
        {"actionActualPixels", "等倍で見る(&A)", QKeySequence(Qt::CTRL | Qt::Key_1)},
        {"actionDestinations", "送り先(&F)...", none},
        {"actionBehaviour", "動作設定(&S)...", none},
        {"actionGrayScale", "ｸﾞﾚｰｽｹｰﾙ(&G)", none},
        {"actionSpeedFirst", "スピード優先(&S)", none},
        {"actionScaleFull", "ﾌﾙｻｲｽﾞ(&F)", none},
        {"actionScaleHalf", "ﾊｰﾌｻｲｽﾞ(&H)", none},
        {"actionScaleQuarter", "1/4ｻｲｽﾞ(&Q)", none},
        {"actionScaleEighth", "1/8ｻｲｽﾞ(&E)", none},
        {"actionScaleFit", "ｳｨﾝﾄﾞｳに合わせる(&W)", none},
        {"actionAutoScale", "ｵｰﾄｻｲｽﾞ(&A)", none},
        {"actionStatusBar", "ｽﾃｰﾀｽﾊﾞｰ(&T)", none},
        {"actionRecursiveSearch", "再帰検索(&R)", none},
        {"actionAutoSave", "ｵｰﾄｾｰﾌﾞ(&A)", none},
        {"actionAddFiles", "ﾌｧｲﾙ追加(&F)", none},
        {"actionNumberSend", "番号で送る(&N)", none},
        {"actionSaveNumbers", "番号を保存(&B)...", none},
        {"actionResetNumbers", "番号ﾘｾｯﾄ(&D)", none},
        {"actionEditDataFile", "ﾃﾞｰﾀﾌｧｲﾙ編集(&E)", none},
        {"actionSeparateFiles", "ﾌｧｲﾙ選り分け(&Y)", none},
        {"actionHelpContents", "目次(&C)", none},
        {"actionAbout", "ﾊﾞｰｼﾞｮﾝ情報(&A)", none},
        {"menuFile", "ﾌｧｲﾙ(&F)", none},
        {"menuView", "表示(&V)", none},
        {"menuNextDestination", "次の指定送り先(S)", none},
        {"menuSettings", "設定(&S)", none},
        {"menuAdvanced", "高度(&A)", none},
        {"menuScale", "ｽｹｰﾙ(&C)", none},
        {"menuHelp", "ﾍﾙﾌﾟ(&H)", none},
    };
    // Captions go through fromUtf8 because the literals hold Japanese text; names go through
    // fromLatin1 because they are plain ASCII object names.
    for (const auto& item : items)
        QTest::newRow(item.name) << QString::fromLatin1(item.name)
                                 << QString::fromUtf8(item.caption) << item.shortcut;
}

void TestMainMenus::menuItems() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    WindowFixture f;
    f.start();
    // A menu's caption and shortcut live on the QAction that shows the menu in the menu bar, so
    // names starting with menu are looked up through menuAction instead of action.
    QAction* item = name.startsWith(QLatin1String("menu")) ? f.menuAction(name) : f.action(name);
    QCOMPARE(item->text(), caption);
    // shortcut() gives only the primary sequence, so a secondary sequence is not checked here;
    // shortcutsAreUnique walks every sequence of every action.
    QCOMPARE(item->shortcut(), shortcut);
}

// Collects every key sequence of every action under the window into one map and fails on the first
// key that already has an owner.
void TestMainMenus::shortcutsAreUnique() {
    WindowFixture f;
    MainWindow& w = f.start();
    QHash<QKeySequence, QString> owners;
    for (QAction* item : w.findChildren<QAction*>()) {
        for (const QKeySequence& key : item->shortcuts()) {
            // The failure message reads as key, then the first owner, then the second, so both
            // clashing items are named.
            QVERIFY2(!owners.contains(key),
                     qPrintable(key.toString() + QStringLiteral(": ") + owners.value(key) +
                                QStringLiteral(", ") + item->objectName()));
            owners.insert(key, item->objectName());
        }
    }
    // The commands of a first sort each have a key.
    for (const char* name : {"actionSelectFiles", "actionOpenFolder", "actionMove", "actionCopy",
                             "actionUndo", "actionSave"})
        QVERIFY2(!f.action(QLatin1String(name))->shortcut().isEmpty(), name);
}

// Default settings hide the Advanced menu; the second fixture starts fresh with AdvancedMenu=1, so
// the menu is shown from the settings read at start.
void TestMainMenus::advancedMenuFollowsSetting() {
    WindowFixture f;
    f.start();
    QVERIFY(!f.menuAction("menuAdvanced")->isVisible());
    WindowFixture g;
    // StatusBar=0 in the same settings also starts the status bar hidden and its menu item
    // unchecked.
    g.settings({}, {}, "[Advanced]\r\nAdvancedMenu=1\r\nStatusBar=0\r\nNumberSend=0\r\n");
    MainWindow& w = g.start();
    QVERIFY(g.menuAction("menuAdvanced")->isVisible());
    QVERIFY(!w.statusBar()->isVisible());
    QVERIFY(!g.action("actionStatusBar")->isChecked());
}

void TestMainMenus::viewMenuFollowsCurrentFile() {
    WindowFixture f;
    f.start();
    // The five View items need a current file: with no file loaded each is disabled, and once one
    // picture is gathered each is enabled.
    const auto items = [&f] {
        return QList<QAction*>{f.action("actionNextUnassigned"),
                               f.menuAction("menuNextDestination"), f.action("actionFirstFile"),
                               f.action("actionLastAssigned"), f.action("actionOpenInViewer")};
    };
    // The menu is opened before the enabled states are read, and opened again after the file
    // arrives.
    f.openMenu("menuView");
    for (QAction* item : items())
        QVERIFY2(!item->isEnabled(), qPrintable(item->objectName() + item->text()));
    // The stubbed dialog hands back one picture, which gives the job a current file.
    f.dialogs->setNextFileNames({f.bmp("a.bmp")});
    f.action("actionSelectFiles")->trigger();
    f.openMenu("menuView");
    for (QAction* item : items())
        QVERIFY2(item->isEnabled(), qPrintable(item->objectName() + item->text()));
}

// The Actual pixels item is checkable and mirrors the picture's zoom: the item sets zoom 100 and
// shows a check, and the picture's own toggle sets zoom 0 and clears it.
void TestMainMenus::actualPixelsItemFollowsTheZoom() {
    WindowFixture f;
    MainWindow& w = f.start();
    f.dialogs->setNextFileNames({f.bmp("a.bmp")});
    f.action("actionSelectFiles")->trigger();
    auto* area = w.findChild<PictureArea*>(QStringLiteral("pictureArea"));
    QVERIFY(area);
    QAction* item = f.action("actionActualPixels");
    QVERIFY(item->isCheckable());
    item->trigger();
    QCOMPARE(area->zoom(), 100);
    QVERIFY(item->isChecked());
    // Turned off from the picture, not the menu: the check mark follows.
    area->toggleActualPixels();
    QCOMPARE(area->zoom(), 0);
    QVERIFY(!item->isChecked());
}

// With gray scale and speed both on in the settings, Speed first shows checked but disabled; after
// the Gray scale item turns gray scale off and the menu reopens, Speed first is enabled.
void TestMainMenus::advancedMenuOpening() {
    WindowFixture f;
    f.settings({}, {}, "[Advanced]\r\nJPEGGrayScale=1\r\nJPEGLoadSpeed=1\r\nKVXEditor=ed\r\n");
    MainWindow& w = f.start();
    f.openMenu("menuAdvanced");
    QVERIFY(!f.action("actionSpeedFirst")->isEnabled());
    QVERIFY(f.action("actionSpeedFirst")->isChecked());
    // The editor needs a data file as well as an editor.
    QVERIFY(!f.action("actionEditDataFile")->isEnabled());
    // A data file name alone, with the KVXEditor already set, enables the editor item once the
    // menu has been opened again.
    w.job().setDataFileName(f.path("x.kvx"));
    f.openMenu("menuAdvanced");
    QVERIFY(f.action("actionEditDataFile")->isEnabled());
    f.action("actionGrayScale")->trigger();
    f.openMenu("menuAdvanced");
    QVERIFY(f.action("actionSpeedFirst")->isEnabled());
}

// jpegScale is read as an int: the Quarter item stores 2 and the Fit item stores 4, while dialog
// values 3, 1 and 4 check Eighth, Half and Fit.
void TestMainMenus::scaleItemsSetScale() {
    WindowFixture f;
    MainWindow& w = f.start();
    f.action("actionScaleQuarter")->trigger();
    QCOMPARE(int(w.job().settings.jpegScale), 2);
    // The behaviour dialog's OK hands the scale to the window.
    emit w.findChild<BehaviourDialog*>()->SetBehaviour(true, 3);
    f.openMenu("menuAdvanced");
    QVERIFY(f.action("actionScaleEighth")->isChecked());
    QVERIFY(!f.action("actionScaleQuarter")->isChecked());

    // Fit to the window is the fifth choice of the same group.
    f.action("actionScaleFit")->trigger();
    QCOMPARE(int(w.job().settings.jpegScale), 4);
    // Triggering Fit clears the check on Eighth, so the scale items act as one exclusive group.
    QVERIFY(!f.action("actionScaleEighth")->isChecked());
    emit w.findChild<BehaviourDialog*>()->SetBehaviour(true, 1);
    f.openMenu("menuAdvanced");
    QVERIFY(f.action("actionScaleHalf")->isChecked());
    emit w.findChild<BehaviourDialog*>()->SetBehaviour(true, 4);
    f.openMenu("menuAdvanced");
    QVERIFY(f.action("actionScaleFit")->isChecked());
    QVERIFY(!f.action("actionScaleHalf")->isChecked());
}

// Each of the five toggles starts false, is turned on and then off again, and all of this is read
// back from the job's options.
void TestMainMenus::togglesFlipOptionsOnly() {
    WindowFixture f;
    MainWindow& w = f.start();
    const struct {
        const char* name;
        // A pointer to a bool member of Options lets one loop read each toggle's option through
        // w.job().options.*option.
        bool Options::*option;
    } toggles[] = {{"actionGrayScale", &Options::jpegGrayScale},
                   {"actionSpeedFirst", &Options::jpegSpeed},
                   {"actionAutoScale", &Options::autoScale},
                   {"actionRecursiveSearch", &Options::recursiveSearch},
                   {"actionAddFiles", &Options::addFile}};
    for (const auto& t : toggles) {
        QVERIFY(!(w.job().options.*t.option));
        f.action(QLatin1String(t.name))->trigger();
        QVERIFY2(w.job().options.*t.option, t.name);
        f.action(QLatin1String(t.name))->trigger();
        QVERIFY2(!(w.job().options.*t.option), t.name);
    }
    // No settings file was given to the fixture, and none exists afterwards, so the toggles change
    // the job's options without writing velkar.INI.
    QVERIFY(!QFile::exists(f.path("velkar.INI")));
}

// The status bar starts visible under default settings, and each trigger flips both the bar's
// visibility and options.statusBar together.
void TestMainMenus::statusBarToggle() {
    WindowFixture f;
    MainWindow& w = f.start();
    QVERIFY(w.statusBar()->isVisible());
    f.action("actionStatusBar")->trigger();
    QVERIFY(!w.statusBar()->isVisible());
    QVERIFY(!w.job().options.statusBar);
    f.action("actionStatusBar")->trigger();
    QVERIFY(w.statusBar()->isVisible());
    QVERIFY(w.job().options.statusBar);
}

QTEST_MAIN(TestMainMenus)
#include "tst_MainMenus.moc"
