#include "app/MainWindow.h"

#include "app/BurstPanel.h"
#include "app/BurstTracker.h"
#include "app/ComparisonPane.h"
#include "app/ExternalProgram.h"
#include "app/JobCommands.h"
#include "app/JobOrdering.h"
#include "app/KeyLegend.h"
#include "app/KeyboardHome.h"
#include "app/MainMenus.h"
#include "app/OverviewView.h"
#include "app/PaletteController.h"
#include "app/PictureArea.h"
#include "app/ShootingInfoCache.h"
#include "app/ShootingInfoPresenter.h"
#include "app/ShootingInfoText.h"
#include "app/SortingConsole.h"
#include "app/TransferReadiness.h"
#include "app/UnsavedAssignments.h"
#include "app/VideoPlayer.h"
#include "core/DataFile.h"
#include "core/JobOrder.h"
#include "core/SettingsFile.h"
#include "core/SubfoldersChoice.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/BehaviourDialog.h"
#include "dialogs/DestinationDialog.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/TimeShiftDialog.h"
#include "platform/FileDropTarget.h"
#include "sorting/FileOps.h"
#include "sorting/RunRecovery.h"
#include "util/AsyncTask.h"
#include "util/PathRules.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace velkar {

namespace {

// The radio items of View > Sort and the orders they choose.
const struct {
    const char* name;
    JobOrder order;
} OrderActions[] = {{"actionOrderGathered", JobOrder::Gathered},
                    {"actionOrderDateTaken", JobOrder::DateTaken},
                    {"actionOrderName", JobOrder::Name},
                    {"actionOrderModified", JobOrder::Modified}};

} // namespace

namespace {

QString appName() {
    return QStringLiteral("VELKAR");
}

const QSize MinimumWindowSize(425, 290);
// How many characters of a destination's name the destination box shows.
constexpr int DestinationBoxCharacters = 12;
// Above and below the boxes of the top panel.
constexpr int TopPanelMargin = 6;

} // namespace

MainWindow::MainWindow(const ProgramPaths& paths, const QStringList& arguments,
                       PlatformServices services, QWidget* parent)
    : QMainWindow(parent), m_paths(paths), m_arguments(arguments), m_services(std::move(services)),
      m_fileOps(std::make_shared<SystemFileOps>()), m_errorReport(m_services.messages, this) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(appName());
    m_applicationTitle = appName();
    setMinimumSize(MinimumWindowSize);
    resize(MinimumWindowSize);
    createWidgets();
    createPieces();
    connectCommands();
    connect(&m_guard, &CommandGuard::busyChanged, this, &MainWindow::showBusy);
    // Names waiting are taken up once the window is free again: after the
    // work that freed the guard has returned, and after a modal dialog has
    // closed, which gives the focus back.
    const auto takeUpWaitingNames = [this] {
        if (!m_handedOver.isEmpty())
            QMetaObject::invokeMethod(this, &MainWindow::gatherWaitingNames, Qt::QueuedConnection);
    };
    connect(&m_guard, &CommandGuard::busyChanged, this, [takeUpWaitingNames](bool busy) {
        if (!busy)
            takeUpWaitingNames();
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, takeUpWaitingNames);
}

MainWindow::~MainWindow() {
    // A worker still gathering or running reads the job's paths: it ends
    // before they go.
    m_commands->stopWork();
}

// ---------------------------------------------------------------- layout

void MainWindow::createWidgets() {
    auto* central = new QWidget(this);
    setCentralWidget(central);

    // The top panel takes the height its boxes need at the font in use, and
    // the destination box a width counted in characters, so that a large
    // font or a scaled screen cuts no text.
    m_topPanel = new QWidget(central);
    m_topPanel->setObjectName(QStringLiteral("topPanel"));
    m_topPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* destinationLabel = new QLabel(tr("送り先"), m_topPanel);
    destinationLabel->setObjectName(QStringLiteral("destinationLabel"));

    m_destinationBox = new QComboBox(m_topPanel);
    m_destinationBox->setObjectName(QStringLiteral("destinationBox"));
    m_destinationBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_destinationBox->setMinimumContentsLength(DestinationBoxCharacters);
    m_destinationBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_destinationBox->setEditable(false);
    m_destinationBox->setFocusPolicy(Qt::StrongFocus);

    auto* fileLabel = new QLabel(tr("ﾌｧｲﾙ"), m_topPanel);
    fileLabel->setObjectName(QStringLiteral("fileLabel"));

    m_fileBox = new QComboBox(m_topPanel);
    m_fileBox->setObjectName(QStringLiteral("fileBox"));
    m_fileBox->setEditable(false);
    // The file box grows with the panel up to FileMaxWidth (see
    // fitFileBox); a lower bound keeps it usable in a very narrow window.
    m_fileBox->setMinimumWidth(40);
    m_fileBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    destinationLabel->setBuddy(m_destinationBox);
    fileLabel->setBuddy(m_fileBox);
    QWidget::setTabOrder(m_destinationBox, m_fileBox);

    auto* row = new QHBoxLayout(m_topPanel);
    row->setContentsMargins(8, TopPanelMargin, 6, TopPanelMargin);
    row->setSpacing(0);
    row->addWidget(destinationLabel);
    row->addSpacing(6);
    row->addWidget(m_destinationBox);
    row->addSpacing(15);
    row->addWidget(fileLabel);
    row->addSpacing(6);
    row->addWidget(m_fileBox, 1);
    // What the file box does not take once at its largest.
    row->addStretch(0);

    m_pictureArea = new PictureArea(central);
    m_pictureArea->setObjectName(QStringLiteral("pictureArea"));
    connect(m_pictureArea, &PictureArea::messageChanged, this,
            [this](const QString& text) { showMessage(text); });
    connect(m_pictureArea, &PictureArea::pictureTextChanged, this,
            [this](const QString& text) { setPanelText(Panel::Picture, text); });
    connect(m_pictureArea, &PictureArea::decodeFailed, this,
            [this](const QString& text) { reportError(text); });

    // The overview's keys change the job: they pass the command guard, which
    // refuses them while the window is busy as it refuses every command.
    m_overview = new OverviewView(
        m_job, [this] { return m_guard.admit(); }, ThumbnailCache(), central);
    m_overview->hide();

    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_topPanel);
    layout->addWidget(m_pictureArea, 1);
    layout->addWidget(m_overview, 1);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("statusBar"));
    bar->setSizeGripEnabled(false);
    const int widths[3] = {65, 200, 50};
    for (int i = 0; i < 3; ++i) {
        m_statusPanels[i] = new QLabel(bar);
        m_statusPanels[i]->setObjectName(QStringLiteral("statusPanel%1").arg(i));
        m_statusPanels[i]->setMinimumWidth(widths[i]);
        m_statusPanels[i]->setFrameShape(QFrame::StyledPanel);
        m_statusPanels[i]->setFrameShadow(QFrame::Sunken);
        bar->addWidget(m_statusPanels[i], i == 2 ? 1 : 0);
    }
    m_statusPanels[0]->setFixedWidth(widths[0]);
    // The date the current picture was taken, at the bar's end.
    m_takenLabel = new QLabel(bar);
    m_takenLabel->setObjectName(QStringLiteral("takenPanel"));
    m_takenLabel->setFrameShape(QFrame::StyledPanel);
    m_takenLabel->setFrameShadow(QFrame::Sunken);
    bar->addPermanentWidget(m_takenLabel);
    // The picture panel grows with its text rather than cutting it: the scale
    // in force ("[100%]") ends the text and is what a zooming user looks for.
    setStatusBar(bar);
}

void MainWindow::createPieces() {
    m_menus = new MainMenus(this, m_job, m_fileBox, m_guard);
    m_console = new SortingConsole(m_job, *this, m_errorReport, m_destinationBox, m_fileBox,
                                   m_pictureArea, this);
    m_palette = new PaletteController(this, m_job, m_guard, m_services.messages,
                                      m_services.fileDialogs, m_pictureArea);
    m_console->setCommandGuard(&m_guard);
    m_unsaved = std::make_unique<UnsavedAssignments>(
        this, m_job, m_services.messages,
        [this](std::function<void()> then) { m_commands->saveThen(std::move(then)); });
    m_commands = new JobCommands(
        JobCommands::Window{this, m_job, m_paths, *this, m_guard, m_errorReport,
                            [this](const QString& dataFile) { updateTitle(dataFile); },
                            [this](const QString& text) { showNotice(text); },
                            [this](bool offerAdd, std::function<void(bool)> proceed) {
                                m_unsaved->beforeReplacing(offerAdd, std::move(proceed));
                            }},
        m_services.fileDialogs, *m_console, *m_menus, *m_palette);
    m_commands->setFileOps(m_fileOps);
    new TransferReadiness(m_job, m_menus->action(QStringLiteral("actionMove")),
                          m_menus->action(QStringLiteral("actionCopy")), *this, this);
    new KeyboardHome(m_destinationBox, m_fileBox, this);

    m_fileDrop = new FileDropTarget(this);
    m_fileDrop->setObjectName(QStringLiteral("fileDropTarget"));
    connect(m_fileDrop, &FileDropTarget::filesDropped, this, [this](const QStringList& paths) {
        runCommand([&] { m_commands->gatherDroppedFiles(paths); });
    });

    // The dialogs are made once and reused, so that they keep their state
    // between openings.
    const auto help = [this](const QString& anchor) { showHelp(anchor); };
    m_aboutBox = new AboutDialog(this);
    m_behaviourDialog =
        new BehaviourDialog(m_paths.settingsFile(), m_services.messages, help, this);
    connect(m_behaviourDialog, &BehaviourDialog::SetBehaviour, this, &MainWindow::setBehaviour);
    m_destinationDialog =
        new DestinationDialog(m_services.fileDialogs, m_services.messages, help, this);
    addDockWidget(Qt::RightDockWidgetArea,
                  new KeyLegend(m_job, m_menus->action(QStringLiteral("actionKeyLegend")), this));

    m_infos = new ShootingInfoCache(this);
    m_ordering = new JobOrdering(
        m_job, *m_infos, m_guard, *this,
        [this] {
            // The same file stays current, at its new place.
            m_console->refreshFileBox();
            if (m_job.hasCurrent())
                m_console->goToFile(m_job.currentIndex());
        },
        this);
    m_bursts = new BurstTracker(m_job, *m_infos, *m_ordering, this);
    connect(m_commands, &JobCommands::filesGathered, m_ordering, &JobOrdering::filesAdded);
    // Every gather and opened data file: the bursts need every picture's
    // date (nothing is read while they are off).
    connect(m_commands, &JobCommands::filesGathered, m_bursts, &BurstTracker::readJob);
    connect(m_behaviourDialog, &BehaviourDialog::burstGapChosen, m_bursts, &BurstTracker::setGapMs);
    m_overview->setBurstTracker(m_bursts);
    // The current picture's place in its burst, beside its date.
    auto* burstPanel = new BurstPanel(m_job, *m_bursts, statusBar());
    statusBar()->addPermanentWidget(burstPanel);
    connect(m_console, &SortingConsole::currentFileShown, burstPanel, &BurstPanel::refresh);
    auto* presenter =
        new ShootingInfoPresenter(m_job, *m_infos, m_pictureArea, m_takenLabel,
                                  m_menus->action(QStringLiteral("actionShootingInfo")), this);
    connect(m_console, &SortingConsole::currentFileShown, presenter,
            &ShootingInfoPresenter::refresh);
    m_timeShiftDialog = new TimeShiftDialog(this);
    m_videoPlayer = new VideoPlayer(m_pictureArea);
    m_console->setVideoPlayer(m_videoPlayer);
    // After the poster's own reading, whose end would empty the panel.
    connect(m_videoPlayer, &VideoPlayer::failed, this,
            [this](const QString& text) { showNotice(text); });
    createComparison();
}

void MainWindow::createComparison() {
    m_comparison = new ComparisonView(
        m_job, *m_bursts, *m_infos, *this, [this] { return m_guard.admit(); }, centralWidget());
    m_comparison->hide();
    if (auto* layout = qobject_cast<QBoxLayout*>(centralWidget()->layout()))
        layout->addWidget(m_comparison, 1);
    using Mode = ComparisonView::Mode;
    const auto toggleMode = [this](Mode mode) {
        if (!m_guard.admit()) {
            markComparison();
            return;
        }
        m_errorReport.guard([&] { showComparison(mode); });
    };
    connect(m_menus->action(QStringLiteral("actionCompare")), &QAction::triggered, this,
            [toggleMode] { toggleMode(Mode::Compare); });
    connect(m_menus->action(QStringLiteral("actionSurveyBurst")), &QAction::triggered, this,
            [toggleMode] { toggleMode(Mode::Survey); });
    connect(m_menus->action(QStringLiteral("actionPromoteCandidate")), &QAction::triggered,
            m_comparison, &ComparisonView::promoteCandidate);
    connect(m_menus->action(QStringLiteral("actionKeepOne")), &QAction::triggered, this,
            [this] { runCommand([this] { m_comparison->keepOnlyOne(); }); });
    connect(m_menus->action(QStringLiteral("actionShootingInfo")), &QAction::toggled, m_comparison,
            &ComparisonView::setShootingInfoShown);
    // The job's current file is the picture with the keys, and the keys
    // follow a file chosen in the file box or by a jump.
    connect(m_comparison, &ComparisonView::rowWithKeysChanged, m_console,
            &SortingConsole::followFile);
    connect(m_console, &SortingConsole::currentFileShown, this, [this] {
        if (m_comparison->mode() != Mode::None && m_job.hasCurrent())
            m_comparison->followRow(m_job.currentIndex());
    });
    connect(m_comparison, &ComparisonView::closeRequested, this,
            [this] { showComparison(Mode::None); });
    connect(m_comparison, &ComparisonView::messageChanged, this,
            [this](const QString& text) { showMessage(text); });
    connect(m_comparison, &ComparisonView::pictureTextChanged, this,
            [this](const QString& text) { setPanelText(Panel::Picture, text); });
    connect(m_comparison, &ComparisonView::decodeFailed, this,
            [this](const QString& text) { reportError(text); });
    connect(m_comparison, &ComparisonView::numberKeyPressed, this,
            [this](int digit) { runCommand([this, digit] { m_palette->pressButton(digit); }); });
    markComparison();
}

void MainWindow::showComparison(ComparisonView::Mode mode) {
    using Mode = ComparisonView::Mode;
    if (mode == m_comparison->mode())
        mode = Mode::None;
    if (mode != Mode::None) {
        const int row =
            m_comparison->mode() != Mode::None ? m_comparison->rowWithKeys() : m_job.currentIndex();
        const bool started = row >= 0 && (mode == Mode::Compare ? m_comparison->compare(row)
                                                                : m_comparison->survey(row));
        if (started) {
            m_videoPlayer->stop();
            if (m_overview->isVisible())
                setOverviewShown(false);
            m_console->setPicturesShownElsewhere(true);
            m_pictureArea->hide();
            m_comparison->show();
            m_comparison->setFocus();
            m_comparison->setShootingInfoShown(
                m_menus->action(QStringLiteral("actionShootingInfo"))->isChecked());
        }
    } else if (m_comparison->mode() != Mode::None) {
        m_comparison->leave();
        m_comparison->hide();
        m_pictureArea->show();
        m_console->setPicturesShownElsewhere(false);
        m_console->loadCurrentPicture();
        m_destinationBox->setFocus();
    }
    markComparison();
}

void MainWindow::markComparison() {
    using Mode = ComparisonView::Mode;
    const Mode mode = m_comparison->mode();
    m_menus->action(QStringLiteral("actionCompare"))->setChecked(mode == Mode::Compare);
    m_menus->action(QStringLiteral("actionSurveyBurst"))->setChecked(mode == Mode::Survey);
    m_menus->action(QStringLiteral("actionPromoteCandidate"))->setEnabled(mode == Mode::Compare);
    m_menus->action(QStringLiteral("actionKeepOne"))->setEnabled(mode != Mode::None);
}

void MainWindow::setJobOrder(JobOrder order) {
    if (order == m_ordering->order())
        return;
    m_ordering->setOrder(order);
    // Remembered for the next start, on a worker; a settings file that
    // cannot be written costs only that.
    runThenCallback(
        this, [path = m_paths.settingsFile(), order] { writeJobOrder(path, order); },
        [](const AsyncResult<void>&) {});
}

void MainWindow::markJobOrder(JobOrder order) {
    for (const auto& [name, itsOrder] : OrderActions) {
        if (itsOrder == order)
            m_menus->action(QLatin1String(name))->setChecked(true);
    }
}

void MainWindow::adjustTimeTaken() {
    if (!m_job.hasCurrent() || m_adjustingTime)
        return;
    const QString file = m_job.currentFile();
    // Every picture of the camera is corrected: the cameras of all of them
    // must be known first.
    m_adjustingTime = true;
    m_ordering->whenAllRead([this, file] {
        m_adjustingTime = false;
        const int row = int(m_job.files().indexOf(file));
        const ShootingInfo* info = m_infos->find(file);
        if (row < 0 || !info)
            return;
        if (!info->hasExifDate()) {
            showMessage(tr("この写真には撮影日時の記録がないため、補正できません"));
            return;
        }
        const QString camera = JobOrdering::cameraOf(*info);
        m_timeShiftDialog->setPicture(cameraText(*info), info->taken, m_job.entry(row).timeShift);
        m_timeShiftDialog->disconnect(this);
        connect(m_timeShiftDialog, &QDialog::accepted, this, [this, camera] {
            if (const std::optional<qint64> shift = m_timeShiftDialog->shift())
                runCommand([&] { m_ordering->setCameraTimeShift(camera, *shift); });
        });
        m_timeShiftDialog->open();
    });
}

void MainWindow::connectCommands() {
    const auto on = [this](const char* name, std::function<void()> command) {
        // A shortcut reaches its command even while the guard greys the
        // menus: the command is refused here then.
        connect(m_menus->action(QLatin1String(name)), &QAction::triggered, this,
                [this, command = std::move(command)] { runCommand(command); });
    };
    on("actionSelectFiles", [this] { m_commands->selectFiles(); });
    on("actionOpenFolder", [this] { m_commands->openFolder(); });
    on("actionOpenData", [this] { m_commands->openDataFile(); });
    on("actionSave", [this] { m_commands->save(); });
    on("actionSaveAs", [this] { m_commands->saveAs(); });
    on("actionMove", [this] { m_commands->moveAssignedFiles(); });
    on("actionCopy", [this] { m_commands->copyAssignedFiles(); });
    on("actionUndo", [this] { m_commands->undoLastRun(); });
    on("actionExit", [this] { close(); });
    on("actionNextUnassigned", [this] { m_console->goToNextUnassigned(); });
    on("actionFirstFile", [this] { m_console->goToFile(0); });
    on("actionLastAssigned", [this] { m_console->goToLastAssigned(); });
    on("actionOpenInViewer", [this] { openInViewer(); });
    on("actionOverview", [this] { setOverviewShown(!m_overview->isVisible()); });
    // Only the view changes: nothing for the command guard to refuse. The
    // check mark follows the area, which a double-click also toggles.
    QAction* actualPixels = m_menus->action(QStringLiteral("actionActualPixels"));
    connect(actualPixels, &QAction::triggered, this, [this, actualPixels] {
        if (m_comparison->mode() == ComparisonView::Mode::None) {
            m_pictureArea->toggleActualPixels();
            return;
        }
        // Every pane at once; the mark follows the panes.
        m_comparison->toggleActualPixels();
        const QList<ComparisonPane*> panes = m_comparison->panes();
        actualPixels->setChecked(!panes.isEmpty() && panes.first()->area()->zoom() != 0);
    });
    connect(m_pictureArea, &PictureArea::actualPixelsChanged, actualPixels, &QAction::setChecked);
    on("actionDestinations", [this] { editDestinations(); });
    m_pictureArea->setOpenAction(m_menus->action(QStringLiteral("actionSelectFiles")));
    connect(m_pictureArea, &PictureArea::destinationsRequested,
            m_menus->action(QStringLiteral("actionDestinations")), &QAction::trigger);
    // The picture shown changes with the scale at once, not at the next key.
    const auto showInChosenScale = [this] {
        if (m_job.hasCurrent() && m_pictureArea->chosenScale() != m_job.settings.jpegScale)
            m_console->loadCurrentPicture();
    };
    connect(m_behaviourDialog, &BehaviourDialog::SetBehaviour, this, showInChosenScale);
    for (QAction* scale :
         m_menus->action(QStringLiteral("actionScaleFit"))->actionGroup()->actions())
        connect(scale, &QAction::triggered, this, showInChosenScale);
    on("actionBehaviour", [this] { m_behaviourDialog->exec(); });
    QAction* numberSend = m_menus->action(QStringLiteral("actionNumberSend"));
    connect(numberSend, &QAction::triggered, this, [this, numberSend](bool on) {
        if (!m_guard.run([&] { m_errorReport.guard([&] { setNumberSendMode(on); }); }))
            numberSend->setChecked(!on);
    });
    on("actionSaveNumbers", [this] { m_palette->saveNumbers(); });
    on("actionResetNumbers", [this] { m_palette->resetNumbers(); });
    on("actionEditDataFile", [this] { editDataFile(); });
    on("actionSeparateFiles", [this] { m_commands->separateFiles(); });
    for (const auto& [name, order] : OrderActions) {
        connect(m_menus->action(QLatin1String(name)), &QAction::triggered, this,
                [this, order = order] {
                    // Refused while busy: the mark goes back to the order in
                    // force.
                    if (m_guard.admit())
                        m_errorReport.guard([&] { setJobOrder(order); });
                    else
                        markJobOrder(m_ordering->order());
                });
    }
    on("actionAdjustTime", [this] { adjustTimeTaken(); });
    on("actionHelpContents", [this] { showHelp(QString()); });
    on("actionAbout", [this] { m_aboutBox->exec(); });

    connect(m_menus, &MainMenus::nextDestinationTriggered, this, [this](int index) {
        runCommand([this, index] {
            m_console->goToNextWithDestination(index);
            m_menus->markNextDestination(index);
        });
    });
    connect(m_console, &SortingConsole::numberKeyPressed, this,
            [this](int digit) { runCommand([this, digit] { m_palette->pressButton(digit); }); });
    // The palette floats beside the window, out of reach of its greying.
    connect(m_palette, &PaletteController::destinationRequested, this, [this](int index) {
        runCommand([this, index] {
            if (m_overview->isVisible())
                m_overview->assignDestination(index);
            else if (m_comparison->mode() != ComparisonView::Mode::None)
                m_comparison->assignDestination(index);
            else
                m_console->chooseDestination(index);
        });
    });
    connect(m_overview, &OverviewView::numberKeyPressed, this,
            [this](int digit) { runCommand([this, digit] { m_palette->pressButton(digit); }); });
    connect(m_overview, &OverviewView::closeRequested, this, [this] { setOverviewShown(false); });
    connect(m_overview, &OverviewView::pictureRequested, this, [this](int row) {
        runCommand([this, row] {
            setOverviewShown(false);
            m_console->goToFile(row);
        });
    });
}

void MainWindow::runCommand(const std::function<void()>& command) {
    m_guard.run([&] { m_errorReport.guard(command); });
}

void MainWindow::setFileOps(std::shared_ptr<FileOps> ops) {
    m_fileOps = std::move(ops);
    m_commands->setFileOps(m_fileOps);
}

// ---------------------------------------------------------------- status and title

void MainWindow::setPanelText(Panel panel, const QString& text) {
    m_statusPanels[int(panel)]->setText(text);
}

QString MainWindow::panelText(Panel panel) const {
    return m_statusPanels[int(panel)]->text();
}

void MainWindow::showNotice(const QString& text) {
    m_pictureArea->showMessageAfterDecode(text);
}

void MainWindow::reportError(const QString& text) {
    m_errorReport.show(text);
}

void MainWindow::updateTitle(const QString& dataFile) {
    if (dataFile.isEmpty()) {
        setWindowTitle(appName());
        m_applicationTitle = appName();
        return;
    }
    const QString title = QFileInfo(dataFile).fileName();
    setWindowTitle(title + QStringLiteral(" - ") + appName());
    m_applicationTitle = QFileInfo(title).completeBaseName() + QStringLiteral(" - ") + appName();
}

// ---------------------------------------------------------------- start and close

QString MainWindow::settingsFileFor(const ProgramPaths& paths, const QStringList& arguments) {
    // Exactly one argument naming an ".INI" file chooses the settings file to
    // read; it is never written.
    if (arguments.size() == 1 && upperExtension(arguments.constFirst()) == QStringLiteral(".INI"))
        return arguments.constFirst();
    return paths.settingsFile();
}

void MainWindow::start() {
    m_job.setDefaults();

    const QString settingsFile = settingsFileFor(m_paths, m_arguments);
    m_errorReport.guard([&] { loadSettings(m_job, settingsFile); });
    m_bursts->setGapMs(readBurstGapMs(settingsFile));
    m_commands->setSubfoldersChoice(readSubfoldersChoice(m_paths.settingsFile()));
    const JobOrder order = readJobOrder(m_paths.settingsFile());
    m_ordering->setOrder(order);
    markJobOrder(order);
    m_console->refreshDestinationBox();
    m_menus->rebuildNextDestinationMenu();
    m_menus->updateCheckMarks();
    if (m_job.options.numberSend)
        m_palette->show();

    m_destinationBox->setCurrentIndex(-1);
    m_job.setDataFileName(QString());

    restoreWindowGeometry();
    // The panel and the picture area have their real sizes only once shown.
    fitFileBox();
    placePalette();
    m_destinationBox->setFocus();

    // A run cut short last time is completed, on a worker, before anything
    // reads the data file it changes. What the start has to say comes after
    // what the data file's opening said.
    m_starting = true;
    m_commands->recoverInterruptedRun([this](const RecoveryReport& recovery) {
        m_commands->openStartupDataFile(m_arguments, [this, recovery] {
            m_starting = false;
            if (recovery.recovered)
                showNotice(recovery.message());
            for (const QString& text : std::exchange(m_startNotices, {}))
                showStartNotice(text);
        });

        // A lone ".INI" argument and a first ".KVX" argument have their own
        // meaning above; any other names are what a file manager opens us on.
        const bool settingsArgument =
            m_arguments.size() == 1 &&
            upperExtension(m_arguments.constFirst()) == QStringLiteral(".INI");
        const bool dataFileArgument =
            !m_arguments.isEmpty() &&
            upperExtension(m_arguments.constFirst()) == QStringLiteral(".KVX");
        // Gathered once the data file is open, as names handed over are.
        if (!m_arguments.isEmpty() && !settingsArgument && !dataFileArgument)
            gatherHandedOverFiles(m_arguments);
    });
}

void MainWindow::gatherHandedOverFiles(const QStringList& paths) {
    m_handedOver.append(paths);
    gatherWaitingNames();
}

void MainWindow::gatherWaitingNames() {
    // A modal dialog keeps drops out, and a busy window refuses them; names
    // handed over wait instead, for the guard to be free or the dialog to
    // close, since the later start that sent them has told its user they
    // were taken. Each list is gathered as its own drop, in turn.
    while (!m_handedOver.isEmpty() && !m_guard.isBusy() &&
           QApplication::activeModalWidget() == nullptr) {
        const QStringList paths = m_handedOver.takeFirst();
        runCommand([&] { m_commands->gatherDroppedFiles(paths); });
    }
}

void MainWindow::showStartNotice(const QString& text) {
    if (m_starting) {
        m_startNotices.append(text);
        return;
    }
    // What the load said may still wait for its picture's decoding.
    const QString pending = m_pictureArea->messageAfterDecode();
    const QString shown = pending.isEmpty() ? panelText(Panel::Message) : pending;
    showNotice(shown.isEmpty() ? text : shown + QStringLiteral(" / ") + text);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_guard.isBusy()) {
        event->ignore();
        return;
    }
    // Without a data file (files were gathered after the default data file
    // was loaded) there is nothing to save the job as: close without saving
    // rather than keep the window from closing.
    if (!m_savedForClose && m_unsaved->autoSaves()) {
        event->ignore();
        saveThenClose();
        return;
    }
    // Assignments no data file has are asked about first.
    if (!m_savedForClose && !m_unsaved->mayClose([this] {
            m_savedForClose = true;
            close();
        })) {
        event->ignore();
        return;
    }
    m_savedForClose = false;
    m_palette->setVisible(false);
    saveWindowGeometry();
    event->accept();
}

// The data file may be on a slow disk: the window closes once it is written.
// When it cannot be, the job would be lost: the report says why and the
// window stays open, so the user can save it elsewhere or switch AutoSave off.
void MainWindow::saveThenClose() {
    m_commands->saveInBackground([this] {
        m_savedForClose = true;
        close();
    });
}

// ---------------------------------------------------------------- size and place

void MainWindow::fitFileBox() {
    m_fileBox->setMaximumWidth(
        qMax(int(m_job.settings.fileBoxMaxWidth), m_fileBox->minimumWidth()));
}

void MainWindow::placePalette() {
    if (m_job.options.numberSend)
        m_palette->place();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    placePalette();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    placePalette();
}

// ---------------------------------------------------------------- command guard

void MainWindow::showBusy(bool busy) {
    m_fileDrop->setAccepting(!busy);
    m_topPanel->setVisible(!busy);
    m_menus->setMenusEnabled(!busy);
    if (!busy)
        m_destinationBox->setFocus();
}

// ---------------------------------------------------------------- commands of the window

void MainWindow::setNumberSendMode(bool on) {
    m_job.options.numberSend = on;
    m_palette->setVisible(on);
    m_menus->action(QStringLiteral("actionSaveNumbers"))->setEnabled(on);
    if (on) {
        m_menus->rebuildNextDestinationMenu();
        fitFileBox();
        placePalette();
    }
    // The keys belong to the destination box again.
    activateWindow();
    m_destinationBox->setFocus();
}

void MainWindow::editDestinations() {
    velkar::editDestinations(*m_destinationDialog, m_job, m_paths);
    // Rebuilt whichever button closed the dialog.
    m_console->refreshDestinationBox();
    m_menus->rebuildNextDestinationMenu();
    m_console->showDestinationOfCurrent();
}

void MainWindow::setBehaviour(bool asRename, int scale) {
    m_job.settings.asRename = asRename;
    m_job.settings.jpegScale = quint8(scale);
}

void MainWindow::openInViewer() {
    const QString file = m_job.currentFile();
    if (file.isEmpty())
        return;
    launchExternalProgram(*m_services.processes, m_job.settings.graphicViewer, file);
}

void MainWindow::editDataFile() {
    // Without an editor there is nothing to start: the desktop's default
    // program is for pictures only.
    if (m_job.settings.dataEditor.trimmed().isEmpty() || m_job.dataFileName().isEmpty())
        return;
    launchExternalProgram(*m_services.processes, m_job.settings.dataEditor, m_job.dataFileName());
}

void MainWindow::setOverviewShown(bool shown) {
    if (shown == m_overview->isVisible())
        return;
    if (shown) {
        m_videoPlayer->stop();
        showComparison(ComparisonView::Mode::None);
    }
    m_pictureArea->setVisible(!shown);
    m_overview->setVisible(shown);
    if (shown) {
        m_overview->enter();
    } else {
        m_overview->leave();
        m_destinationBox->setFocus();
    }
}

void MainWindow::showHelp(const QString& anchor) {
    if (!m_helpViewer) {
        m_helpViewer = new HelpViewer(HelpViewer::helpFileFor(m_paths), this);
        m_helpViewer->setWindowFlag(Qt::Window, true);
    }
    m_helpViewer->showTopic(anchor);
}

} // namespace velkar
