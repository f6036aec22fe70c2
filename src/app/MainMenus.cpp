/*
 * Builds the main window's menu bar and names every menu and action, so that the window and tests
 * can find them through action(). Option toggles, scale items and next-destination entries first
 * ask the CommandGuard. When it refuses, they put the previous check mark back instead of changing
 * the job. The view and advanced menus recompute their enabled states and scale mark each time
 * they are about to open, and updateCheckMarks copies the job's options into the check marks.
 * Next-destination entries carry indices into the destination list as it stood when
 * rebuildNextDestinationMenu last ran.
 */
#include "app/MainMenus.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <iterator>

namespace velkar {

namespace {

// Sets the object name that findChild and the tests look up, and hands the same menu back so
// creation and naming fit in one expression.
QMenu* named(QMenu* menu, const char* name) {
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

} // namespace

// The menus appear in the bar in the order of these calls, and the object is parented to the
// window, so it lives as long as the window does.
MainMenus::MainMenus(QMainWindow* window, JobModel& job, const QComboBox* fileBox,
                     CommandGuard& guard)
    : QObject(window), m_window(window), m_job(job), m_guard(guard), m_fileBox(fileBox) {
    window->menuBar()->setObjectName(QStringLiteral("menuBar"));
    createFileMenu();
    createViewMenu();
    createSettingsMenu();
    createAdvancedMenu();
    createHelpMenu();
}

// Searches every child of the window, not only these menus. An unknown name stops at the assertion
// in debug builds.
QAction* MainMenus::action(const QString& name) const {
    QAction* found = m_window->findChild<QAction*>(name);
    Q_ASSERT_X(found, "MainMenus::action", qPrintable(name));
    return found;
}

// The menu creates and owns the action. Only the object name is added here.
QAction* MainMenus::addItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

// By the time triggered arrives, Qt has already flipped the check mark, so restoring it means
// setting !on. setChecked from code does not emit triggered, so the restore does not re-enter this
// handler.
QAction* MainMenus::addToggle(QMenu* menu, const char* name, const QString& caption,
                              bool Options::*option) {
    QAction* item = addItem(menu, name, caption);
    item->setCheckable(true);
    // The parts that use an option read it when they run; nothing else
    // happens here, and the settings file is not written.
    // A refused toggle gets its old check mark back.
    connect(item, &QAction::triggered, this, [this, item, option](bool on) {
        if (m_guard.admit())
            m_job.options.*option = on;
        else
            item->setChecked(!on);
    });
    return item;
}

void MainMenus::createFileMenu() {
    m_fileMenu = named(m_window->menuBar()->addMenu(tr("ﾌｧｲﾙ(&F)")), "menuFile");
    addItem(m_fileMenu, "actionSelectFiles", tr("ﾌｧｲﾙ選択(&F)..."))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    addItem(m_fileMenu, "actionOpenFolder", tr("フォルダを開く(&D)..."))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    m_fileMenu->addSeparator();
    addItem(m_fileMenu, "actionOpenData", tr("ﾃﾞｰﾀを開く(&O)..."));
    addItem(m_fileMenu, "actionSave", tr("上書き保存(&S)"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    addItem(m_fileMenu, "actionSaveAs", tr("名前を付けて保存(&R)..."));
    m_fileMenu->addSeparator();
    // Greyed until a file is assigned (see TransferReadiness).
    QAction* move = addItem(m_fileMenu, "actionMove", tr("移動(&M)"));
    move->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    // Undo starts greyed as well as move and copy. Nothing in these menus enables the three of
    // them again.
    move->setEnabled(false);
    QAction* copy = addItem(m_fileMenu, "actionCopy", tr("ｺﾋﾟｰ(&C)"));
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    copy->setEnabled(false);
    QAction* undo = addItem(m_fileMenu, "actionUndo", tr("元に戻す(&U)"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undo->setEnabled(false);
    m_fileMenu->addSeparator();
    addItem(m_fileMenu, "actionExit", tr("終了(&X)"));
}

void MainMenus::createViewMenu() {
    m_viewMenu = named(m_window->menuBar()->addMenu(tr("表示(&V)")), "menuView");
    // Enabled states follow the file box only when the menu opens. Between openings they keep the
    // values from the last opening.
    connect(m_viewMenu, &QMenu::aboutToShow, this, &MainMenus::updateViewMenu);
    addItem(m_viewMenu, "actionNextUnassigned", tr("次の未指定ﾌｧｲﾙ(&N)"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    m_nextDestinationMenu =
        named(m_viewMenu->addMenu(tr("次の指定送り先(S)")), "menuNextDestination");
    // The group starts empty. rebuildNextDestinationMenu fills it, and exclusivity keeps at most
    // one destination checked.
    m_nextDestinationGroup = new QActionGroup(this);
    m_nextDestinationGroup->setExclusive(true);
    addItem(m_viewMenu, "actionFirstFile", tr("最初のﾌｧｲﾙ(T)"));
    addItem(m_viewMenu, "actionLastAssigned", tr("最後の指定済みﾌｧｲﾙ(&L)"));
    m_viewMenu->addSeparator();
    addItem(m_viewMenu, "actionOverview", tr("振り分け一覧(&O)"))
        ->setShortcut(QKeySequence(Qt::Key_F6));
    QAction* actualPixels = addItem(m_viewMenu, "actionActualPixels", tr("等倍で見る(&A)"));
    actualPixels->setCheckable(true);
    actualPixels->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    addItem(m_viewMenu, "actionKeyLegend", tr("キーの一覧(&K)"))->setCheckable(true);
    QAction* shootingInfo = addItem(m_viewMenu, "actionShootingInfo", tr("撮影情報(&I)"));
    shootingInfo->setCheckable(true);
    shootingInfo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    m_viewMenu->addSeparator();
    // Keeping the best of a burst. The function keys beside the overview's
    // F6 open the other views; the letters stay the destinations'.
    QAction* compare = addItem(m_viewMenu, "actionCompare", tr("比べる(&B)"));
    compare->setCheckable(true);
    compare->setShortcut(QKeySequence(Qt::Key_F7));
    QAction* survey = addItem(m_viewMenu, "actionSurveyBurst", tr("連写を一覧(&U)"));
    survey->setCheckable(true);
    survey->setShortcut(QKeySequence(Qt::Key_F8));
    addItem(m_viewMenu, "actionPromoteCandidate", tr("候補を基準にする(&E)"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    addItem(m_viewMenu, "actionKeepOne", tr("残りを捨てる(&K)"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    m_viewMenu->addSeparator();
    m_orderMenu = named(m_viewMenu->addMenu(tr("並べ替え(&R)")), "menuOrder");
    auto* orderGroup = new QActionGroup(this);
    orderGroup->setExclusive(true);
    // QT_TR_NOOP only marks the captions for extraction. tr() translates them when each item is
    // created.
    const struct {
        const char* name;
        const char* caption;
    } orders[] = {{"actionOrderDateTaken", QT_TR_NOOP("撮影日時順(&D)")},
                  {"actionOrderName", QT_TR_NOOP("名前順(&N)")},
                  {"actionOrderModified", QT_TR_NOOP("更新日時順(&M)")},
                  {"actionOrderGathered", QT_TR_NOOP("集めた順(&G)")}};
    for (const auto& order : orders) {
        QAction* item = addItem(m_orderMenu, order.name, tr(order.caption));
        item->setCheckable(true);
        orderGroup->addAction(item);
    }
    // setChecked does not emit triggered, so this initial mark runs no handler.
    action(QStringLiteral("actionOrderGathered"))->setChecked(true);
    addItem(m_viewMenu, "actionAdjustTime", tr("撮影時刻の補正(&J)..."));
    m_viewMenu->addSeparator();
    addItem(m_viewMenu, "actionOpenInViewer", tr("画像ビュアーで表示(&V)"));
}

void MainMenus::createSettingsMenu() {
    m_settingsMenu = named(m_window->menuBar()->addMenu(tr("設定(&S)")), "menuSettings");
    addItem(m_settingsMenu, "actionDestinations", tr("送り先(&F)..."));
    addItem(m_settingsMenu, "actionBehaviour", tr("動作設定(&S)..."));
}

void MainMenus::createAdvancedMenu() {
    m_advancedMenu = named(m_window->menuBar()->addMenu(tr("高度(&A)")), "menuAdvanced");
    connect(m_advancedMenu, &QMenu::aboutToShow, this, &MainMenus::updateAdvancedMenu);
    addToggle(m_advancedMenu, "actionGrayScale", tr("ｸﾞﾚｰｽｹｰﾙ(&G)"), &Options::jpegGrayScale);
    addToggle(m_advancedMenu, "actionSpeedFirst", tr("スピード優先(&S)"), &Options::jpegSpeed);

    m_scaleMenu = named(m_advancedMenu->addMenu(tr("ｽｹｰﾙ(&C)")), "menuScale");
    m_scaleGroup = new QActionGroup(this);
    m_scaleGroup->setExclusive(true);
    const struct {
        const char* name;
        const char* caption;
    } scales[] = {{"actionScaleFull", QT_TR_NOOP("ﾌﾙｻｲｽﾞ(&F)")},
                  {"actionScaleHalf", QT_TR_NOOP("ﾊｰﾌｻｲｽﾞ(&H)")},
                  {"actionScaleQuarter", QT_TR_NOOP("1/4ｻｲｽﾞ(&Q)")},
                  {"actionScaleEighth", QT_TR_NOOP("1/8ｻｲｽﾞ(&E)")},
                  {"actionScaleFit", QT_TR_NOOP("ｳｨﾝﾄﾞｳに合わせる(&W)")}};
    // The position in the table is the scale value, stored both as item data and in jpegScale: 0
    // full, 1 half, 2 quarter, 3 eighth, 4 fit. updateAdvancedMenu relies on the group listing the
    // actions in this same order.
    for (int scale = 0; scale < int(std::size(scales)); ++scale) {
        QAction* item = addItem(m_scaleMenu, scales[scale].name, tr(scales[scale].caption));
        item->setCheckable(true);
        item->setData(scale);
        m_scaleGroup->addAction(item);
        // The window shows the current picture in the new scale at once
        // (connected there: the menus know no picture area).
        connect(item, &QAction::triggered, this, [this, item, scale] {
            if (m_guard.admit()) {
                m_job.settings.jpegScale = quint8(scale);
                m_markedScale = item;
            } else if (m_markedScale) {
                m_markedScale->setChecked(true);
            } else {
                item->setChecked(false);
            }
        });
    }
    m_scaleMenu->addSeparator();
    // Auto size is added after the loop and is not in the exclusive group, so it toggles
    // independently of the five scales.
    addToggle(m_scaleMenu, "actionAutoScale", tr("ｵｰﾄｻｲｽﾞ(&A)"), &Options::autoScale);

    m_advancedMenu->addSeparator();
    QAction* statusBarItem = addItem(m_advancedMenu, "actionStatusBar", tr("ｽﾃｰﾀｽﾊﾞｰ(&T)"));
    statusBarItem->setCheckable(true);
    // Unlike addToggle, this handler applies the option at once by showing or hiding the status
    // bar.
    connect(statusBarItem, &QAction::triggered, this, [this, statusBarItem](bool on) {
        if (!m_guard.admit()) {
            statusBarItem->setChecked(!on);
            return;
        }
        m_job.options.statusBar = on;
        m_window->statusBar()->setVisible(on);
    });
    addToggle(m_advancedMenu, "actionRecursiveSearch", tr("再帰検索(&R)"),
              &Options::recursiveSearch);
    // It starts disabled. updateAutoSaveItem enables it according to the job.
    addToggle(m_advancedMenu, "actionAutoSave", tr("ｵｰﾄｾｰﾌﾞ(&A)"), &Options::autoSave)
        ->setEnabled(false);
    addToggle(m_advancedMenu, "actionAddFiles", tr("ﾌｧｲﾙ追加(&F)"), &Options::addFile);
    m_advancedMenu->addSeparator();
    // Number send has no handler here. Its mark comes from updateCheckMarks, which also enables
    // Save numbers only while it is on.
    addItem(m_advancedMenu, "actionNumberSend", tr("番号で送る(&N)"))->setCheckable(true);
    addItem(m_advancedMenu, "actionSaveNumbers", tr("番号を保存(&B)..."))->setEnabled(false);
    addItem(m_advancedMenu, "actionResetNumbers", tr("番号ﾘｾｯﾄ(&D)"));
    m_advancedMenu->addSeparator();
    addItem(m_advancedMenu, "actionEditDataFile", tr("ﾃﾞｰﾀﾌｧｲﾙ編集(&E)"))->setEnabled(false);
    addItem(m_advancedMenu, "actionSeparateFiles", tr("ﾌｧｲﾙ選り分け(&Y)"));
    // Hidden at creation. updateCheckMarks shows it according to options.advancedMenu.
    m_advancedMenu->menuAction()->setVisible(false);
}

void MainMenus::createHelpMenu() {
    m_helpMenu = named(m_window->menuBar()->addMenu(tr("ﾍﾙﾌﾟ(&H)")), "menuHelp");
    addItem(m_helpMenu, "actionHelpContents", tr("目次(&C)"));
    m_helpMenu->addSeparator();
    addItem(m_helpMenu, "actionAbout", tr("ﾊﾞｰｼﾞｮﾝ情報(&A)"));
}

void MainMenus::updateViewMenu() {
    // currentIndex is -1 when the box is empty or nothing is selected, which disables these items
    // and the next-destination submenu.
    const bool current = m_fileBox->currentIndex() >= 0;
    for (const char* name : {"actionNextUnassigned", "actionFirstFile", "actionLastAssigned",
                             "actionOpenInViewer", "actionAdjustTime"})
        action(QLatin1String(name))->setEnabled(current);
    m_nextDestinationMenu->menuAction()->setEnabled(current);
}

void MainMenus::updateAdvancedMenu() {
    // Both the editor setting and the current data file name must be non-empty. Speed first is
    // greyed while grayscale is on.
    action(QStringLiteral("actionEditDataFile"))
        ->setEnabled(!m_job.settings.dataEditor.isEmpty() && !m_job.dataFileName().isEmpty());
    action(QStringLiteral("actionSpeedFirst"))->setEnabled(!m_job.options.jpegGrayScale);
    // Any other value leaves the marks as they are.
    const int scale = m_job.settings.jpegScale;
    const QList<QAction*> items = m_scaleGroup->actions();
    if (scale >= 0 && scale < items.size()) {
        items.at(scale)->setChecked(true);
        m_markedScale = items.at(scale);
    }
}

void MainMenus::updateCheckMarks() {
    const Options& o = m_job.options;
    const struct {
        const char* name;
        bool value;
    } marks[] = {{"actionStatusBar", o.statusBar},
                 {"actionAutoSave", o.autoSave},
                 {"actionRecursiveSearch", o.recursiveSearch},
                 {"actionAddFiles", o.addFile},
                 {"actionSpeedFirst", o.jpegSpeed},
                 {"actionGrayScale", o.jpegGrayScale},
                 {"actionAutoScale", o.autoScale},
                 {"actionNumberSend", o.numberSend}};
    for (const auto& mark : marks) {
        QAction* item = action(QLatin1String(mark.name));
        // Blocking signals keeps toggled listeners from seeing these changes made by code rather
        // than by the user.
        const QSignalBlocker block(item);
        item->setChecked(mark.value);
    }
    // The advanced menu's visibility and the status bar are also set here, so one call brings the
    // whole bar in line with the options.
    m_advancedMenu->menuAction()->setVisible(o.advancedMenu);
    m_window->statusBar()->setVisible(o.statusBar);
    action(QStringLiteral("actionSaveNumbers"))->setEnabled(o.numberSend);
}

void MainMenus::updateAutoSaveItem() {
    action(QStringLiteral("actionAutoSave"))->setEnabled(m_job.autoSaveEnabled());
}

void MainMenus::rebuildNextDestinationMenu() {
    const QList<QAction*> old = m_nextDestinationMenu->actions();
    // Each old entry leaves both the menu and the group. deleteLater waits for the event loop, so
    // an entry can be removed even while its own triggered signal is being delivered.
    for (auto it = old.crbegin(); it != old.crend(); ++it) {
        m_nextDestinationMenu->removeAction(*it);
        m_nextDestinationGroup->removeAction(*it);
        (*it)->deleteLater();
    }
    // Entry k stands for destinations[k]. Reordering or removing destinations therefore requires
    // another rebuild.
    const QList<Destination>& destinations = m_job.destinations();
    for (int k = 0; k < destinations.size(); ++k) {
        auto* item = new QAction(destinations.at(k).name, m_nextDestinationMenu);
        item->setObjectName(
            QStringLiteral("actionNextDestination%1").arg(k, 2, 10, QLatin1Char('0')));
        item->setData(k);
        item->setCheckable(true);
        m_nextDestinationGroup->addAction(item);
        m_nextDestinationMenu->addAction(item);
        // On refusal the exclusive group has already moved the mark to this entry. It goes back to
        // the last marked destination, or is cleared if none was marked.
        connect(item, &QAction::triggered, this, [this, item, k] {
            if (m_guard.admit())
                emit nextDestinationTriggered(k);
            else if (m_markedDestination >= 0)
                markNextDestination(m_markedDestination);
            else
                item->setChecked(false);
        });
    }
    // After a rebuild the first destination is marked and owns Ctrl+T. An empty list marks
    // nothing.
    if (!destinations.isEmpty())
        markNextDestination(0);
}

// Out-of-range indices are ignored and change nothing, including m_markedDestination.
void MainMenus::markNextDestination(int index) {
    const QList<QAction*> entries = m_nextDestinationMenu->actions();
    if (index < 0 || index >= entries.size())
        return;
    // Ctrl+T is taken from every entry before being given to one, so exactly one entry holds the
    // shortcut. Example: marking 2 of 5 clears entries 0–4 and then checks entry 2.
    for (QAction* entry : entries) {
        entry->setChecked(false);
        entry->setShortcut(QKeySequence());
    }
    entries.at(index)->setChecked(true);
    entries.at(index)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    m_markedDestination = index;
}

void MainMenus::setMenusEnabled(bool enabled) {
    // Only the five top-level menu actions change. The actions inside keep their own enabled
    // flags, so re-enabling restores the states they had before.
    for (QMenu* menu : {m_fileMenu, m_viewMenu, m_settingsMenu, m_advancedMenu, m_helpMenu})
        menu->menuAction()->setEnabled(enabled);
}

} // namespace velkar
