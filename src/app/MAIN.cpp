/*
 * Runs the sorting window: it mirrors the job model FJob into a destination box, a file box, a
 * picture area, status panels and menus. It turns key presses, menu items and dropped files into
 * job changes. Every user handler runs through guarded, which reports any exception instead of
 * letting it escape. Revision counters keep the boxes from being refilled when the job's lists
 * have not changed. Construction only builds widgets and dialogs; FormCreate must run afterwards
 * to load settings, show the window and open a data file.
 */
#include "app/MAIN.h"

#include "app/BusyLock.h"
#include "app/ExternalProgram.h"
#include "app/PictureArea.h"
#include "components/NewCtrls.h"
#include "core/DataFile.h"
#include "core/DestinationFile.h"
#include "core/Messages.h"
#include "core/SettingsFile.h"
#include "dialogs/ABOUT.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/NUMSEND.h"
#include "dialogs/SENDFOLD.h"
#include "dialogs/SETTING.h"
#include "sorting/MoveCopyRun.h"
#include "sorting/Navigation.h"
#include "util/Errors.h"
#include "util/FileDir.h"
#include "util/PathRules.h"
#include "util/stru3.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStatusBar>
#include <QStringListModel>
#include <QUrl>
#include <QVBoxLayout>

namespace velkar {

namespace {

QString appName() {
    return QStringLiteral("VELKAR");
}

// The destination box and the file box are closed drop-down lists whose
// open list may be showing.
bool listOpen(const QComboBox* box) {
    // The change handlers return early while a list is open, so browsing inside the open list
    // changes nothing in the job.
    return box->view() && box->view()->isVisible();
}

} // namespace

TFMain::TFMain(const ProgramPaths& paths, const QStringList& arguments, Services services,
               QWidget* parent)
    : QMainWindow(parent), FPaths(paths), FArguments(arguments), FServices(std::move(services)) {
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(appName());
    FApplicationTitle = appName();
    resize(425, 290);
    // createWidgets runs before createMenus and FormCreate, which use the boxes and panels it
    // makes.
    createWidgets();
    createMenus();

    FFileDrop = new TFileDrop(this);
    FFileDrop->setObjectName(QStringLiteral("FileDrop"));
    // Both callbacks are set before Loaded, so no drop or error can arrive without a handler.
    FFileDrop->SetOnFileDrop([this](QObject* sender, int num, const QStringList& files, int x,
                                    int y) { FileDropFileDrop(sender, num, files, x, y); });
    FFileDrop->SetErrorReport([this](const QString& text) { reportError(text); });
    FFileDrop->Loaded();

    // The dialogs are made once and reused, so that they keep their state
    // between openings.
    const auto help = [this](const QString& anchor) { showHelp(anchor); };
    FAbout = new TFAbout(this);
    FSetting = new TFSetting(FPaths.settingsFile(), FServices.messages, help, this);
    // The settings dialog reports its rename and scale choices straight into the job's settings.
    connect(FSetting, &TFSetting::SetBehaviour, this, &TFMain::SetBehaviour);
    FSendFolder = new TFSendFolder(FServices.fileDialogs, FServices.messages, help, this);
}

TFMain::~TFMain() = default;

// ---------------------------------------------------------------- layout

void TFMain::createWidgets() {
    auto* central = new QWidget(this);
    setCentralWidget(central);

    Panel1 = new QWidget(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The boxes and labels inside sit at fixed positions. Only the file box's width changes later,
    // in FormResize.
    Panel1->setFixedHeight(33);

    Label2 = new QLabel(tr("送り先"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(8, 10);

    CBSendTo = new QComboBox(Panel1);
    CBSendTo->setObjectName(QStringLiteral("CBSendTo"));
    CBSendTo->setGeometry(48, 7, 105, 20);
    CBSendTo->setEditable(false);
    CBSendTo->setFocusPolicy(Qt::StrongFocus);
    // Key presses for the destination box reach TFMain::eventFilter before the box handles them.
    CBSendTo->installEventFilter(this);

    Label1 = new QLabel(tr("ﾌｧｲﾙ"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(168, 10);

    CBFileName = new QComboBox(Panel1);
    CBFileName->setObjectName(QStringLiteral("CBFileName"));
    CBFileName->setGeometry(200, 7, 209, 20);
    CBFileName->setEditable(false);
    // A list of many thousands of paths: a plain string model, uniform rows
    // and no measuring of every item when the list first opens.
    FFileModel = new QStringListModel(this);
    CBFileName->setModel(FFileModel);
    CBFileName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (auto* view = qobject_cast<QListView*>(CBFileName->view()))
        view->setUniformItemSizes(true);
    Label2->setBuddy(CBSendTo);
    Label1->setBuddy(CBFileName);
    // Tab goes from the destination box to the file box.
    QWidget::setTabOrder(CBSendTo, CBFileName);

    ScrollBox = new PictureArea(this, central);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    connect(ScrollBox, &PictureArea::decodeFailed, this,
            [this](const QString& text) { reportError(text); });

    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(ScrollBox, 1);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    // The first two panels keep fixed widths. The third gets stretch 1 and takes the rest of the
    // bar.
    const int widths[3] = {65, 200, 50};
    for (int i = 0; i < 3; ++i) {
        FPanels[i] = new QLabel(bar);
        FPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        FPanels[i]->setMinimumWidth(widths[i]);
        FPanels[i]->setFrameShape(QFrame::StyledPanel);
        FPanels[i]->setFrameShadow(QFrame::Sunken);
        bar->addWidget(FPanels[i], i == 2 ? 1 : 0);
    }
    FPanels[0]->setFixedWidth(widths[0]);
    FPanels[1]->setFixedWidth(widths[1]);
    setStatusBar(bar);

    // activated comes only from the user's choice, so the setCurrentIndex calls elsewhere do not
    // rerun these handlers.
    connect(CBSendTo, &QComboBox::activated, this,
            [this](int) { guarded([this] { CBSendToChange(); }); });
    connect(CBFileName, &QComboBox::activated, this, [this](int index) {
        guarded([this, index] {
            // The row index is the job's file index because the model holds FJob.files(). The job
            // is moved first, since CBFileNameChange reads it.
            FJob.setCurrentIndex(index);
            CBFileNameChange();
        });
    });
}

QAction* TFMain::addItem(QMenu* menu, const char* name, const QString& caption,
                         void (TFMain::*handler)()) {
    auto* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    if (handler)
        connect(item, &QAction::triggered, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    return item;
}

QAction* TFMain::addToggle(QMenu* menu, const char* name, const QString& caption,
                           bool Options::*option) {
    auto* item = addItem(menu, name, caption);
    item->setCheckable(true);
    // The member pointer picks the Options flag this item writes. toggled also fires on
    // setChecked, which is why syncOptionMarks blocks signals.
    connect(item, &QAction::toggled, this, [this, option](bool on) { FJob.options.*option = on; });
    return item;
}

void TFMain::createMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    MFile = bar->addMenu(tr("ﾌｧｲﾙ(&F)"));
    MFile->menuAction()->setObjectName(QStringLiteral("MFile"));
    addItem(MFile, "MFFileSelect", tr("ﾌｧｲﾙ選択(&F)..."), &TFMain::MFFileSelectClick);
    MFile->addSeparator()->setObjectName(QStringLiteral("N4"));
    addItem(MFile, "MFOpenData", tr("ﾃﾞｰﾀを開く(&O)..."), &TFMain::MFOpenDataClick);
    addItem(MFile, "MFDataSave", tr("上書き保存(&S)"), &TFMain::MFDataSaveClick)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    addItem(MFile, "MFSaveAsRename", tr("名前を付けて保存(&R)..."), &TFMain::MFSaveAsRenameClick);
    MFile->addSeparator()->setObjectName(QStringLiteral("N3"));
    addItem(MFile, "MFMove", tr("移動(&M)"), &TFMain::MFMoveClick);
    addItem(MFile, "MFCopy", tr("ｺﾋﾟｰ(&C)"), &TFMain::MFCopyClick);
    MFile->addSeparator()->setObjectName(QStringLiteral("N1"));
    addItem(MFile, "MFExit", tr("終了(&X)"), &TFMain::MFExitClick);

    MView = bar->addMenu(tr("表示(&V)"));
    MView->menuAction()->setObjectName(QStringLiteral("MView"));
    // Each time the menu opens, the enabled state of its items is recomputed from the current
    // file.
    connect(MView, &QMenu::aboutToShow, this, [this] { guarded([this] { MViewClick(); }); });
    addItem(MView, "MVNextBlank", tr("次の未指定ﾌｧｲﾙ(&N)"), &TFMain::MVNextBlankClick)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    // The items are filled in by BuildNextSendMenu, one per destination.
    MVNextSend = MView->addMenu(tr("次の指定送り先(S)"));
    MVNextSend->menuAction()->setObjectName(QStringLiteral("MVNextSend"));
    FNextSendGroup = new QActionGroup(this);
    FNextSendGroup->setExclusive(true);
    addItem(MView, "MVGoTop", tr("最初のﾌｧｲﾙ(T)"), &TFMain::MVGoTopClick);
    addItem(MView, "MVLastSend", tr("最後の指定済みﾌｧｲﾙ(&L)"), &TFMain::MVLastSendClick);
    MView->addSeparator()->setObjectName(QStringLiteral("N5"));
    addItem(MView, "MVGViewer", tr("画像ビュアーで表示(&V)"), &TFMain::MVGViewerClick);

    MSetting = bar->addMenu(tr("設定(&S)"));
    MSetting->menuAction()->setObjectName(QStringLiteral("MSetting"));
    addItem(MSetting, "MSSendFolder", tr("送り先(&F)..."), &TFMain::MSSendFolderClick);
    addItem(MSetting, "MSSetting", tr("動作設定(&S)..."), &TFMain::MSSettingClick);

    MAdvanced = bar->addMenu(tr("高度(&A)"));
    MAdvanced->menuAction()->setObjectName(QStringLiteral("MAdvanced"));
    connect(MAdvanced, &QMenu::aboutToShow, this,
            [this] { guarded([this] { MAdvancedClick(); }); });
    addToggle(MAdvanced, "MAJpegGrayScale", tr("ｸﾞﾚｰｽｹｰﾙ(&G)"), &Options::jpegGrayScale);
    addToggle(MAdvanced, "MAJpegSpeed", tr("スピード優先(&S)"), &Options::jpegSpeed);
    MAJpegScale = MAdvanced->addMenu(tr("ｽｹｰﾙ(&C)"));
    MAJpegScale->menuAction()->setObjectName(QStringLiteral("MAJpegScale"));
    FScaleGroup = new QActionGroup(this);
    FScaleGroup->setExclusive(true);
    const struct {
        const char* name;
        const char* caption;
    } scales[] = {{"MACFull", "ﾌﾙｻｲｽﾞ(&F)"},
                  {"MACHalf", "ﾊｰﾌｻｲｽﾞ(&H)"},
                  {"MACQuarter", "1/4ｻｲｽﾞ(&Q)"},
                  {"MACEighth", "1/8ｻｲｽﾞ(&E)"}};
    // The tag stored as data equals the jpegScale value. MAdvancedClick checks items.at(scale), so
    // jpegScale 2 marks the third item.
    for (int tag = 0; tag < 4; ++tag) {
        auto* item = addItem(MAJpegScale, scales[tag].name, tr(scales[tag].caption));
        item->setCheckable(true);
        item->setData(tag);
        FScaleGroup->addAction(item);
        connect(item, &QAction::triggered, this,
                [this, item] { guarded([this, item] { MACJpegSizeClick(item); }); });
    }
    MAJpegScale->addSeparator()->setObjectName(QStringLiteral("N8"));
    addToggle(MAJpegScale, "MACAutoSize", tr("ｵｰﾄｻｲｽﾞ(&A)"), &Options::autoScale);
    MAdvanced->addSeparator()->setObjectName(QStringLiteral("N7"));
    auto* statusItem =
        addItem(MAdvanced, "MAStatusBar", tr("ｽﾃｰﾀｽﾊﾞｰ(&T)"), &TFMain::MAStatusBarClick);
    statusItem->setCheckable(true);
    addToggle(MAdvanced, "MARecursiveSearch", tr("再帰検索(&R)"), &Options::recursiveSearch);
    // AutoSave stays disabled until FormCreate or a data file load enables it.
    addToggle(MAdvanced, "MAAutoSave", tr("ｵｰﾄｾｰﾌﾞ(&A)"), &Options::autoSave)->setEnabled(false);
    addToggle(MAdvanced, "MAAddFile", tr("ﾌｧｲﾙ追加(&F)"), &Options::addFile);
    MAdvanced->addSeparator()->setObjectName(QStringLiteral("N6"));
    auto* numberItem =
        addItem(MAdvanced, "MANumberSend", tr("番号で送る(&N)"), &TFMain::MANumberSendClick);
    numberItem->setCheckable(true);
    addItem(MAdvanced, "MANumSave", tr("番号を保存(&B)..."), &TFMain::MANumSaveClick)
        ->setEnabled(false);
    addItem(MAdvanced, "MASendNumberReset", tr("番号ﾘｾｯﾄ(&D)"), &TFMain::MASendNumberResetClick);
    MAdvanced->addSeparator()->setObjectName(QStringLiteral("N9"));
    addItem(MAdvanced, "MAKVXEdit", tr("ﾃﾞｰﾀﾌｧｲﾙ編集(&E)"), &TFMain::MAKVXEditClick)
        ->setEnabled(false);
    addItem(MAdvanced, "MAFileSeparate", tr("ﾌｧｲﾙ選り分け(&Y)"), &TFMain::MAFileSeparateClick);
    // Hidden until syncOptionMarks shows it for options.advancedMenu.
    MAdvanced->menuAction()->setVisible(false);

    MHelp = bar->addMenu(tr("ﾍﾙﾌﾟ(&H)"));
    MHelp->menuAction()->setObjectName(QStringLiteral("MHelp"));
    addItem(MHelp, "MHContents", tr("目次(&C)"), &TFMain::MHContentsClick);
    MHelp->addSeparator()->setObjectName(QStringLiteral("N2"));
    addItem(MHelp, "MHAbout", tr("ﾊﾞｰｼﾞｮﾝ情報(&A)"), &TFMain::MHAboutClick);
}

QAction* TFMain::action(const char* name) const {
    // Callers use the result without a check, so each name passed must be one given in createMenus
    // or BuildNextSendMenu.
    return findChild<QAction*>(QString::fromLatin1(name));
}

// ---------------------------------------------------------------- status

void TFMain::setPanelText(Panel panel, const QString& text) {
    FPanels[panel]->setText(text);
}

QString TFMain::panelText(Panel panel) const {
    return FPanels[panel]->text();
}

void TFMain::reportError(const QString& text) {
    // With no messages service, the error text is dropped.
    if (FServices.messages)
        FServices.messages->error(this, text);
}

void TFMain::guarded(const std::function<void()>& handler) {
    try {
        // Whatever the handler changed before throwing stays changed; only the report is added.
        handler();
    } catch (...) {
        reportError(ErrorText(std::current_exception()));
    }
}

// ---------------------------------------------------------------- start and close

void TFMain::FormCreate() {
    // Defaults first, so anything the settings file leaves out still has a value.
    FJob.SetDefaults();

    // Exactly one argument naming an ".INI" file chooses the settings file to
    // read; it is never written.
    QString settingsFile = FPaths.settingsFile();
    // Example: the single argument "job.INI" makes it the settings file, while two arguments leave
    // the default.
    if (FArguments.size() == 1 && UpperExtension(FArguments.constFirst()) == QStringLiteral(".INI"))
        settingsFile = FArguments.constFirst();
    guarded([&] { velkar::LoadSettings(FJob, settingsFile); });
    // With settings loaded, the boxes, next-destination menu and menu checkmarks are brought in
    // line with them.
    syncSendToBox();
    BuildNextSendMenu();
    syncOptionMarks();

    // The palette is always created, so a later MANumberSend can show it; it appears now only if
    // numberSend is set.
    createPalette();
    if (FJob.options.numberSend)
        showPalette();

    // No destination is shown until a file is current.
    CBSendTo->setCurrentIndex(-1);
    FJob.setDataFileName(QString());

    show();
    FormResize(); // the panel and picture area have their real sizes only once shown
    repaint();
    CBSendTo->setFocus();

    // A default data file takes precedence over a .KVX argument, and only that case turns on
    // autosave.
    const QString defaultData = FPaths.defaultDataFile();
    if (QFileInfo(defaultData).isFile()) {
        guarded([&] { LoadDataFile(defaultData); });
        FSaveDialogFileName = defaultData;
        FJob.setAutoSaveEnabled(true);
        action("MAAutoSave")->setEnabled(true);
    } else if (!FArguments.isEmpty() &&
               UpperExtension(FArguments.constFirst()) == QStringLiteral(".KVX")) {
        guarded([&] { LoadDataFile(FArguments.constFirst()); });
        FSaveDialogFileName = FJob.dataFileName();
    }
    // The position panel shows the result of whichever load ran, or the empty job.
    setPanelText(PositionPanel, msg::PositionText(FJob.currentIndex(), FJob.fileCount()));
}

void TFMain::closeEvent(QCloseEvent* event) {
    // While the busy lock is held the window cannot be closed.
    if (!isCloseEnabled(this)) {
        event->ignore();
        return;
    }
    // Both the job's autosave permission and the user's AutoSave option must be on.
    if (FJob.autoSaveEnabled() && FJob.options.autoSave) {
        // Without a data file (files were gathered after the default data file
        // was loaded) there is nothing to save the job as: close without saving
        // rather than keep the window from closing.
        if (!FJob.dataFileName().isEmpty()) {
            try {
                SaveDataFile(FJob.dataFileName());
            } catch (...) {
                // The job would be lost: say why and stay open, so the user can
                // save it elsewhere or switch AutoSave off.
                reportError(ErrorText(std::current_exception()));
                event->ignore();
                return;
            }
        }
    }
    if (FPalette)
        FPalette->hide();
    event->accept();
}

void TFMain::MFExitClick() {
    close();
}

// ---------------------------------------------------------------- mirroring the job

void TFMain::syncFileBox() {
    // Refilling the model for thousands of paths is skipped when only the current index moved.
    if (FShownFilesRevision != FJob.filesRevision()) {
        FShownFilesRevision = FJob.filesRevision();
        FFileModel->setStringList(FJob.files());
    }
    // setCurrentIndex does not emit activated, so this does not loop back into CBFileNameChange.
    CBFileName->setCurrentIndex(FJob.currentIndex());
}

void TFMain::syncSendToBox() {
    // Both limits are at least 1, and they are applied even when the destination list is
    // unchanged.
    CBSendTo->setMaxVisibleItems(qMax(1, FJob.settings.sendNameCount));
    CBFileName->setMaxVisibleItems(qMax(1, FJob.settings.fileCount));
    if (FShownDestinationsRevision == FJob.destinationsRevision())
        return;
    FShownDestinationsRevision = FJob.destinationsRevision();
    // The blocker keeps clear and addItems from emitting the box's change signals while it is
    // refilled.
    const QSignalBlocker block(CBSendTo);
    CBSendTo->clear();
    CBSendTo->addItems(FJob.sendNames());
    CBSendTo->setCurrentIndex(-1);
}

void TFMain::syncOptionMarks() {
    const Options& o = FJob.options;
    const struct {
        const char* name;
        bool value;
    } marks[] = {{"MAStatusBar", o.statusBar},
                 {"MAAutoSave", o.autoSave},
                 {"MARecursiveSearch", o.recursiveSearch},
                 {"MAAddFile", o.addFile},
                 {"MAJpegSpeed", o.jpegSpeed},
                 {"MAJpegGrayScale", o.jpegGrayScale},
                 {"MACAutoSize", o.autoScale},
                 {"MANumberSend", o.numberSend}};
    for (const auto& m : marks) {
        QAction* item = action(m.name);
        // Without the blocker, toggled would write each value back into the options through
        // addToggle.
        const QSignalBlocker block(item);
        item->setChecked(m.value);
    }
    // The option flags also control whether the advanced menu and the status bar are visible.
    MAdvanced->menuAction()->setVisible(o.advancedMenu);
    statusBar()->setVisible(o.statusBar);
    action("MANumSave")->setEnabled(o.numberSend);
}

void TFMain::showDestinationOfCurrent() {
    CBSendTo->setCurrentIndex(ShownDestination(FJob, FJob.currentIndex()));
}

// ---------------------------------------------------------------- sorting console

void TFMain::CBSendToChange() {
    if (listOpen(CBSendTo))
        return;
    const int chosen = CBSendTo->currentIndex();
    if (chosen < 0)
        return;
    // AssignAndAdvance records the chosen destination for the current file. When it moves on, the
    // file box, picture and shown destination follow the new file.
    const AssignResult result = AssignAndAdvance(FJob, chosen, *this);
    if (result.advanced) {
        CBFileName->setCurrentIndex(FJob.currentIndex());
        LoadPicture(FJob.currentFile());
        showDestinationOfCurrent();
    }
}

bool TFMain::CBSendToKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // Returns true when the key is handled here; false lets the box or eventFilter's letter
    // handling deal with it.
    if (listOpen(CBSendTo))
        return false;
    // Only these four modifiers count. A keypad Enter carries the keypad modifier, which is masked
    // out, so it acts as a plain Enter.
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held != Qt::NoModifier) {
        // Shift+arrows move the selection through the box's own handling;
        // Ctrl+arrows do the same here, which the box itself would ignore.
        if (held == Qt::ControlModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
            // Example: at index 0, Ctrl+Up gives -1, which is out of range, so nothing changes,
            // but the key is still consumed.
            const int next = CBSendTo->currentIndex() + (key == Qt::Key_Up ? -1 : 1);
            if (next >= 0 && next < CBSendTo->count()) {
                CBSendTo->setCurrentIndex(next);
                CBSendToChange();
            }
            return true;
        }
        return false;
    }
    if (FJob.options.numberSend && key >= Qt::Key_0 && key <= Qt::Key_9) {
        // Qt::Key_0 to Qt::Key_9 are consecutive, so the subtraction gives the digit 0 to 9.
        pressPaletteButton(key - Qt::Key_0);
        return true;
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter repeats the previous file's destination. On the first file, or
        // with no file at all, there is nothing to repeat.
        if (FJob.currentIndex() <= 0)
            return true;
        // PreviousDestination supplies the destination index of the file before the current one.
        CBSendTo->setCurrentIndex(PreviousDestination(FJob));
        CBSendToChange();
        return true;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Handled by the file box after this key, as its own arrow key.
        QCoreApplication::postEvent(CBFileName,
                                    new QKeyEvent(QEvent::KeyPress,
                                                  key == Qt::Key_PageUp ? Qt::Key_Up : Qt::Key_Down,
                                                  Qt::NoModifier));
        return true;
    case Qt::Key_End:
        // The range minus the visible size is the last scroll position, so End shows the bottom
        // right corner.
        ScrollBox->scrollTo(ScrollBox->horizontalRange() - ScrollBox->clientWidth(),
                            ScrollBox->verticalRange() - ScrollBox->clientHeight());
        return true;
    case Qt::Key_Home:
        ScrollBox->scrollTo(0, 0);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Moves half a visible width, clamped to the ends. Example: width 400, position 100: Left
        // gives max(0, -100) = 0. With range 1000, the limit is 600, and Right gives min(600, 300)
        // = 300.
        const int half = ScrollBox->clientWidth() / 2;
        const int pos = ScrollBox->horizontalPosition();
        const int limit = ScrollBox->horizontalRange() - ScrollBox->clientWidth();
        const int next = key == Qt::Key_Left ? qMax(0, pos - half) : qMin(limit, pos + half);
        ScrollBox->scrollTo(next, ScrollBox->verticalPosition());
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // The same half-page step and clamping, applied vertically.
        const int half = ScrollBox->clientHeight() / 2;
        const int pos = ScrollBox->verticalPosition();
        const int limit = ScrollBox->verticalRange() - ScrollBox->clientHeight();
        const int next = key == Qt::Key_Up ? qMax(0, pos - half) : qMin(limit, pos + half);
        ScrollBox->scrollTo(ScrollBox->horizontalPosition(), next);
        return true;
    }
    default:
        break;
    }
    return false;
}

bool TFMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == CBSendTo && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool consumed = false;
        // guarded reports any exception from key handling, and the key then counts as not
        // consumed.
        guarded([&] { consumed = CBSendToKeyDown(key->key(), key->modifiers()); });
        if (consumed)
            return true;
        // A letter selects the next destination whose name begins with it,
        // one key at a time: the list's own type-ahead would join quick
        // presses into one word and pick the wrong destination.
        const QString text = key->text();
        // Shift is allowed, since it only changes which letter is typed. A space or control
        // character goes on to the box.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
            text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace()) {
            guarded([&] {
                const int k =
                    FindDestinationByPrefix(FJob.sendNames(), CBSendTo->currentIndex(), text);
                if (k >= 0) {
                    CBSendTo->setCurrentIndex(k);
                    CBSendToChange();
                }
            });
            // Consumed even when no name matches, so the box's own type-ahead never runs.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFMain::CBFileNameChange() {
    // Callers set FJob's current index first; this only brings the panel, picture and destination
    // box in line with it.
    if (listOpen(CBFileName))
        return;
    setPanelText(PositionPanel, msg::PositionText(FJob.currentIndex(), FJob.fileCount()));
    if (FJob.hasCurrent())
        LoadPicture(FJob.currentFile());
    showDestinationOfCurrent();
}

void TFMain::GoToFile(int index) {
    // Out-of-range indexes, such as the -1 the finders return when nothing is found, leave
    // everything as it is.
    if (index < 0 || index >= FJob.fileCount())
        return;
    FJob.setCurrentIndex(index);
    CBFileName->setCurrentIndex(index);
    CBFileNameChange();
}

void TFMain::LoadPicture(const QString& fileName) {
    // Every picture setting is read from the job at load time, so changes to scale or options
    // apply from the next picture on.
    FPictureFileName = fileName;
    PictureSettings s;
    s.scale = FJob.settings.jpegScale;
    s.autoScale = FJob.options.autoScale;
    s.scaleByte1 = FJob.settings.scaleByte1;
    s.scaleByte2 = FJob.settings.scaleByte2;
    s.scaleByte3 = FJob.settings.scaleByte3;
    s.speed = FJob.options.jpegSpeed;
    s.grayScale = FJob.options.jpegGrayScale;
    ScrollBox->loadPicture(fileName, s);
}

// ---------------------------------------------------------------- navigation

void TFMain::MVNextBlankClick() {
    // The search starts after the current file, so the current file itself is never found again.
    GoToFile(FindNextBlank(FJob, FJob.currentIndex() + 1, *this));
}

void TFMain::MVNextSendItemClick(QAction* item) {
    const int d = item->data().toInt();
    if (d >= 0 && d < FJob.destinationCount()) {
        // The item's data is a destination index, and the search looks for the next file assigned
        // to that destination's folder.
        const int found = FindNextWithFolder(FJob, FJob.sendFolders().at(d), *this);
        if (found >= 0)
            GoToFile(found);
    }
    for (QAction* entry : MVNextSend->actions()) {
        entry->setChecked(false);
        entry->setShortcut(QKeySequence());
    }
    // The chosen item takes Ctrl+T from the others, so Ctrl+T repeats the search for the same
    // destination.
    item->setChecked(true);
    item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
}

void TFMain::MVGoTopClick() {
    GoToFile(0);
}

void TFMain::MVLastSendClick() {
    GoToFile(LastAssignedIndex(FJob));
}

void TFMain::BuildNextSendMenu() {
    const QList<QAction*> old = MVNextSend->actions();
    // Each old item leaves both the menu and the group before it is deleted. deleteLater defers
    // the deletion to the event loop.
    for (auto it = old.crbegin(); it != old.crend(); ++it) {
        MVNextSend->removeAction(*it);
        FNextSendGroup->removeAction(*it);
        (*it)->deleteLater();
    }
    const QStringList names = FJob.sendNames();
    for (int k = 0; k < names.size(); ++k) {
        auto* item = new QAction(names.at(k), MVNextSend);
        // Names run MANItem00, MANItem01 and so on; k = 3 gives "MANItem03".
        item->setObjectName(QStringLiteral("MANItem") + ZeroPad(QString::number(k), 2));
        item->setData(k);
        item->setCheckable(true);
        FNextSendGroup->addAction(item);
        MVNextSend->addAction(item);
        connect(item, &QAction::triggered, this,
                [this, item] { guarded([this, item] { MVNextSendItemClick(item); }); });
    }
    if (!MVNextSend->actions().isEmpty()) {
        // A fresh menu gives Ctrl+T to the first destination.
        QAction* first = MVNextSend->actions().constFirst();
        first->setChecked(true);
        first->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    }
}

void TFMain::MAFileSeparateClick() {
    showMessage(msg::Separating());
    // The file list changes, so the box is refilled and the view goes back to the first file.
    SeparateFiles(FJob);
    syncFileBox();
    MVGoTopClick();
    showMessage(QString());
}

// ---------------------------------------------------------------- menus opening

void TFMain::MViewClick() {
    // The navigation items are enabled only while the file box shows a current file.
    const bool current = CBFileName->currentIndex() >= 0;
    for (const char* name : {"MVNextBlank", "MVGoTop", "MVLastSend", "MVGViewer"})
        action(name)->setEnabled(current);
    MVNextSend->menuAction()->setEnabled(current);
}

void TFMain::MAdvancedClick() {
    // Editing needs both an editor setting and a data file.
    action("MAKVXEdit")
        ->setEnabled(!FJob.settings.dataEditor.isEmpty() && !FJob.dataFileName().isEmpty());
    // Speed mode is offered only while grayscale is off.
    action("MAJpegSpeed")->setEnabled(!FJob.options.jpegGrayScale);
    const int scale = FJob.settings.jpegScale;
    const QList<QAction*> items = FScaleGroup->actions();
    // A stored scale outside 0 to 3 leaves the group's check where it was.
    if (scale >= 0 && scale < items.size())
        items.at(scale)->setChecked(true);
}

void TFMain::MACJpegSizeClick(QAction* item) {
    FJob.settings.jpegScale = quint8(item->data().toInt());
}

void TFMain::MAStatusBarClick() {
    FJob.options.statusBar = action("MAStatusBar")->isChecked();
    statusBar()->setVisible(FJob.options.statusBar);
}

void TFMain::SetBehaviour(bool asRename, int scale) {
    FJob.settings.asRename = asRename;
    FJob.settings.jpegScale = quint8(scale);
}

// ---------------------------------------------------------------- window

void TFMain::UpdateTitle(const QString& path) {
    if (path.isEmpty()) {
        // With no path, both titles go back to the bare program name.
        setWindowTitle(appName());
        FApplicationTitle = appName();
        return;
    }
    const QString title = QFileInfo(path).fileName();
    setWindowTitle(title + QStringLiteral(" - ") + appName());
    // The window shows the full file name, while FApplicationTitle uses ExtractBaseName of it.
    FApplicationTitle = ExtractBaseName(title) + QStringLiteral(" - ") + appName();
}

void TFMain::FormResize() {
    // The file box grows with the window up to FileMaxWidth; a lower bound
    // keeps it usable in a very narrow window.
    constexpr int minimumFileBoxWidth = 40;
    // Example: a panel 500 wide with the box at x 200 gives 294. With fileMaxWidth 250 this
    // becomes 250. A panel 230 wide gives 24, which is raised to 40.
    int w = Panel1->width() - CBFileName->x() - 6;
    if (w > FJob.settings.fileMaxWidth)
        w = FJob.settings.fileMaxWidth;
    w = qMax(w, minimumFileBoxWidth);
    CBFileName->resize(w, CBFileName->height());
    // The palette is placed against the picture area, which this resize may have moved.
    if (FJob.options.numberSend)
        placePalette();
}

void TFMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Panel1 is null until createWidgets has run, and the check keeps FormResize from running
    // before then.
    if (Panel1)
        guarded([this] { FormResize(); });
}

void TFMain::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // The palette follows the window only while number sending is on and the palette is shown.
    if (FJob.options.numberSend && FPalette && FPalette->isVisible())
        placePalette();
}

void TFMain::MVGViewerClick() {
    const QString file = FJob.currentFile();
    // Nothing is started without a current file.
    if (file.isEmpty())
        return;
    launchExternalProgram(*FServices.processes, FJob.settings.graphicViewer, file);
}

void TFMain::MAKVXEditClick() {
    // Without an editor there is nothing to start: the desktop's default
    // program is for pictures only.
    if (FJob.settings.dataEditor.trimmed().isEmpty() || FJob.dataFileName().isEmpty())
        return;
    launchExternalProgram(*FServices.processes, FJob.settings.dataEditor, FJob.dataFileName());
}

// ---------------------------------------------------------------- busy lock

void TFMain::EnableCommands(bool enabled) {
    // Called with false while a long job runs: drops are refused, closing is blocked through
    // setCloseEnabled, and the boxes and menus are out of reach.
    FCommandsEnabled = enabled;
    if (FFileDrop)
        FFileDrop->SetAccept(enabled);
    setCloseEnabled(this, enabled);
    Panel1->setVisible(enabled);
    for (QMenu* menu : {MFile, MView, MSetting, MAdvanced, MHelp})
        menu->menuAction()->setEnabled(enabled);
    if (enabled)
        CBSendTo->setFocus();
}

namespace {

QString withSeparator(const QString& folder) {
    // Example: "pics" becomes "pics" plus the native separator, and a folder already ending in the
    // separator is returned unchanged.
    return folder.endsWith(QDir::separator()) ? folder : folder + QDir::separator();
}

} // namespace

// ---------------------------------------------------------------- data files

void TFMain::LoadDataFile(const QString& path) {
    // The title is updated before the file box and destinations, so it names the new file even if
    // later steps throw.
    const DataLoadResult result = velkar::LoadDataFile(FJob, path, FPaths, *this);
    UpdateTitle(path);
    if (result.destinationsReplaced)
        applyLoadedDestinations();
    syncFileBox();
    // A stored position restores the file that was current when the job was saved.
    if (result.position >= 0) {
        GoToFile(result.position);
    } else {
        // No file is current: nothing of the previous job stays on screen.
        ScrollBox->clearPicture();
        CBSendTo->setCurrentIndex(-1);
        setPanelText(PositionPanel, msg::PositionText(-1, FJob.fileCount()));
    }
    FSaveDialogFileName = path;
    // The AutoSave item can be used only for jobs that allow autosave.
    action("MAAutoSave")->setEnabled(FJob.autoSaveEnabled());
    showMessage(QString());
}

void TFMain::SaveDataFile(const QString& path) {
    velkar::SaveDataFile(FJob, path, *this);
}

void TFMain::applyLoadedDestinations() {
    // The loaded destinations replace the box items, option marks, next-destination menu and
    // palette numbers, in that order, before the current file's destination is shown again.
    syncSendToBox();
    syncOptionMarks();
    BuildNextSendMenu();
    if (FPalette)
        ResetNumbers(*FPalette);
    showDestinationOfCurrent();
}

void TFMain::LoadSendFile(const QString& path) {
    // Nothing is refreshed when LoadSendFile reports that it changed nothing.
    if (velkar::LoadSendFile(FJob, path))
        applyLoadedDestinations();
}

void TFMain::MFOpenDataClick() {
    FileDialogRequest request;
    request.title = tr("ﾃﾞｰﾀﾌｧｲﾙを開く");
    request.filter = tr("ﾃﾞｰﾀﾌｧｲﾙ (*.KVX)|*.KVX|振り分け先ﾃﾞｰﾀ (*.KVP)|*.KVP|"
                        "番号ﾌｧｲﾙ (*.KVM)|*.KVM|全てのﾌｧｲﾙ (*.*)|*.*");
    request.defaultSuffix = QStringLiteral("KVX");
    const QString path = FServices.fileDialogs->openFileName(this, request);
    if (path.isEmpty())
        return;
    // The lock is taken after the dialog closes, so the dialog itself is never blocked.
    BusyLock lock(*this);
    // The extension picks the loader: .KVP for destinations, .KVM for palette numbers, and
    // anything else as a data file.
    const QString ext = UpperExtension(path);
    if (ext == QStringLiteral(".KVP")) {
        LoadSendFile(path);
    } else if (ext == QStringLiteral(".KVM")) {
        if (FPalette)
            OpenNumberFile(*FPalette, path);
    } else {
        LoadDataFile(path);
    }
}

void TFMain::MFDataSaveClick() {
    // A job with no data file yet asks for a name instead.
    if (FJob.dataFileName().isEmpty())
        MFSaveAsRenameClick();
    else
        SaveDataFile(FJob.dataFileName());
}

void TFMain::MFSaveAsRenameClick() {
    FileDialogRequest request;
    request.title = tr("ﾃﾞｰﾀﾌｧｲﾙを保存");
    request.filter = tr("ﾃﾞｰﾀﾌｧｲﾙ (*.KVX)|*.KVX|全てのﾌｧｲﾙ (*.*)|*.*");
    request.defaultSuffix = QStringLiteral("KVX");
    // The dialog opens on the last file loaded or saved.
    request.fileName = FSaveDialogFileName;
    const QString path = FServices.fileDialogs->saveFileName(this, request);
    if (path.isEmpty())
        return;
    FSaveDialogFileName = path;
    UpdateTitle(path);
    // SaveDataFileAs is given the paths and this window, as the data file loader is.
    SaveDataFileAs(FJob, path, FPaths, *this);
    action("MAAutoSave")->setEnabled(FJob.autoSaveEnabled());
}

// ---------------------------------------------------------------- gathering

void TFMain::MFFileSelectClick() {
    FileDialogRequest request;
    request.title = tr("送るﾌｧｲﾙ選択");
    request.filter = tr("JPEG (*.JPG *.JPEG)|*.JPG;*.JPEG|BMP (*.BMP)|*.BMP|"
                        "全てのｸﾞﾗﾌｨｯｸ (*.JPG *.JPEG *.BMP)|*.JPG;*.JPEG;*.BMP");
    const QStringList chosen = FServices.fileDialogs->openFileNames(this, request);
    if (chosen.isEmpty())
        return;
    BusyLock lock(*this);
    showMessage(msg::BuildingFileList());
    // In add mode, paths already in the job are not added twice; otherwise the whole list is
    // replaced.
    if (FJob.options.addFile)
        FJob.appendFilesUnique(chosen);
    else
        FJob.replaceFiles(chosen);
    // The view goes to the first file of the whole list, in add mode too.
    FJob.setCurrentIndex(0);
    syncFileBox();
    if (FJob.hasCurrent())
        LoadPicture(FJob.currentFile());
    setPanelText(PositionPanel, msg::PositionText(FJob.currentIndex(), FJob.fileCount()));
    // The new list no longer belongs to any data file, so the name and title are cleared.
    FJob.setDataFileName(QString());
    UpdateTitle(QString());
}

void TFMain::ShowFolderSearch(const QString& mask) {
    showMessage(mask + msg::SearchingFolder());
    // No event is handled during a recursive search; paint the text now so
    // that the user sees which folder is being searched.
    FPanels[MessagePanel]->repaint();
}

void TFMain::searchFolder(const QString& folder, PathList& gathered) {
    // Each of the three patterns runs over the same folder. A recursive search shares one set of
    // listings; a flat search keeps the window responsive between files.
    const QString base = withSeparator(folder);
    const QString patterns[] = {QStringLiteral("*.JPG"), QStringLiteral("*.JPEG"),
                                QStringLiteral("*.BMP")};
    // The three passes walk the same tree: each folder is read from the
    // disk once, in the first pass.
    DirectoryListings listings;
    for (const QString& pattern : patterns) {
        if (FJob.options.recursiveSearch)
            FindFilesDeep(
                base + pattern, 0x19, gathered,
                [this](const QString& mask) { ShowFolderSearch(mask); }, listings);
        else
            FindFilesEx(base + pattern, 0x19, gathered,
                        [](const QString&) { QCoreApplication::processEvents(); });
    }
}

void TFMain::FileDropFileDrop(QObject*, int num, const QStringList& files, int, int) {
    // The lock covers the whole drop, including any folder search.
    BusyLock lock(*this);
    PathList gathered;
    // Cleared first. In the single-.KVX case, LoadDataFile sets the name again.
    FJob.setDataFileName(QString());
    // Only a single dropped .KVX is loaded as a data file. A .KVX among other files falls through
    // and is ignored.
    const bool oneDataFile = num == 1 && files.size() == 1 &&
                             UpperExtension(files.constFirst()) == QStringLiteral(".KVX");
    if (oneDataFile) {
        LoadDataFile(files.constFirst());
    } else {
        showMessage(msg::BuildingFileList());
        for (const QString& p : files) {
            bool readable = false;
            const quint32 attr = FileAttributes(p, &readable);
            // A path that cannot be read, or a folder, is searched for pictures. The first .KVP
            // file directly inside it then replaces the destinations.
            if (!readable || (attr & faDirectory)) {
                showMessage(p + msg::SearchingFolder());
                searchFolder(p, gathered);
                PathList sendFiles;
                FindFiles(withSeparator(p) + QStringLiteral("*.KVP"), 0x19, sendFiles);
                if (!sendFiles.isEmpty())
                    LoadSendFile(sendFiles.at(0));
                continue;
            }
            const QString ext = UpperExtension(p);
            // Pictures are gathered, .KVP files load destinations, and every other extension is
            // ignored.
            if (ext == QStringLiteral(".JPG") || ext == QStringLiteral(".JPEG") ||
                ext == QStringLiteral(".BMP"))
                gathered.append(p);
            else if (ext == QStringLiteral(".KVP"))
                LoadSendFile(p);
        }
        // An empty gathering leaves the job's file list untouched, even in replace mode.
        if (!gathered.isEmpty()) {
            showMessage(msg::BuildingFileList());
            if (FJob.options.addFile)
                FJob.appendFilesUnique(gathered.items());
            else
                FJob.replaceFiles(gathered.items());
        }
        UpdateTitle(FJob.dataFileName());
        syncFileBox();
        // Only a replaced list jumps to the first file; in add mode the current file stays.
        if (FJob.fileCount() > 0 && !FJob.options.addFile)
            GoToFile(0);
    }
    // This runs for both branches, so the box also matches the job after a data file load.
    syncFileBox();
    setPanelText(PositionPanel, msg::PositionText(FJob.currentIndex(), FJob.fileCount()));
}

// ---------------------------------------------------------------- move and copy

void TFMain::runMoveCopy(bool copy) {
    // The scope guard restores the cursor even if the run throws. Errors are raised only after
    // that, so any message appears with the normal cursor.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    MoveCopyResult result;
    {
        const auto cursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
        MoveCopyRun run(
            FJob, FPaths, *this, [this](const QString& path) { SaveDataFile(path); },
            [this](int index) {
                syncFileBox();
                if (index >= 0) {
                    GoToFile(index);
                } else {
                    // The current file may have left the job: then nothing
                    // of it stays on screen.
                    if (!FJob.hasCurrent())
                        ScrollBox->clearPicture();
                    CBSendTo->setCurrentIndex(ShownDestination(FJob, FJob.currentIndex()));
                    setPanelText(PositionPanel,
                                 msg::PositionText(FJob.currentIndex(), FJob.fileCount()));
                }
            });
        result = run.run(copy ? TransferMode::Copy : TransferMode::Move);
    }
    // Collected errors come out as an exception here, for guarded to report.
    result.raiseErrors();
}

void TFMain::MFMoveClick() {
    runMoveCopy(false);
}

void TFMain::MFCopyClick() {
    runMoveCopy(true);
}

// ---------------------------------------------------------------- number palette

void TFMain::createPalette() {
    // Creating the palette only once keeps its numbers across calls.
    if (FPalette)
        return;
    FPalette = new TFNumberPalette(
        this, [this] { return FJob.sendNames(); }, FServices.messages);
    FPalette->setObjectName(QStringLiteral("FNumberPalette"));
    connect(FPalette, &TFNumberPalette::sendRequested, this,
            [this](int index) { guarded([this, index] { onPaletteSend(index); }); });
}

void TFMain::showPalette() {
    FPalette->show();
    placePalette();
}

void TFMain::placePalette() {
    // PlaceNumberPalette positions the palette against the picture area, and only while it is
    // shown.
    if (FPalette && FPalette->isVisible())
        PlaceNumberPalette(*FPalette, ScrollBox);
}

void TFMain::pressPaletteButton(int n) {
    if (FPalette)
        FPalette->SendNumber(n);
}

void TFMain::onPaletteSend(int destinationIndex) {
    // Palette indexes outside the destination box's items are ignored.
    if (destinationIndex < 0 || destinationIndex >= CBSendTo->count())
        return;
    CBSendTo->setCurrentIndex(destinationIndex);
    CBSendToChange();
    // A click on the palette made it the active window: the keys belong to
    // the destination box again.
    activateWindow();
    CBSendTo->setFocus();
}

void TFMain::MANumberSendClick() {
    const bool on = action("MANumberSend")->isChecked();
    FJob.options.numberSend = on;
    // FPalette is created in FormCreate, so this item works only after FormCreate has run.
    FPalette->setVisible(on);
    action("MANumSave")->setEnabled(on);
    if (on) {
        // Turning number sending on rebuilds the next-destination menu and places the palette
        // through FormResize.
        BuildNextSendMenu();
        FormResize();
    }
    activateWindow();
    // Focus returns to the destination box after the menu, so sorting keys work at once.
    CBSendTo->setFocus();
}

void TFMain::MANumSaveClick() {
    SaveNumberFile(*FPalette, *FServices.fileDialogs, this, FJob.dataFileName());
}

void TFMain::MASendNumberResetClick() {
    ResetNumbers(*FPalette);
}

// ---------------------------------------------------------------- dialogs and help

void TFMain::MSSendFolderClick() {
    // EditDestinations runs the reused dialog against the job and program paths.
    EditDestinations(*FSendFolder, FJob, FPaths);
    // Rebuilt whichever button closed the dialog.
    syncSendToBox();
    BuildNextSendMenu();
    showDestinationOfCurrent();
}

void TFMain::MSSettingClick() {
    // Opened modally. Its choices reach the job through the SetBehaviour connection made in the
    // constructor.
    FSetting->exec();
}

void TFMain::MHAboutClick() {
    FAbout->exec();
}

void TFMain::MHContentsClick() {
    showHelp(QString());
}

void TFMain::showHelp(const QString& anchor) {
    if (!FHelp) {
        // Created on first use and kept. Its window flag makes it a separate window even though
        // this window owns it.
        FHelp = new HelpViewer(HelpViewer::HelpFileFor(FPaths), this);
        FHelp->setWindowFlag(Qt::Window, true);
    }
    FHelp->ShowTopic(anchor);
}

} // namespace velkar
