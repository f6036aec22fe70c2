#include "app/JobCommands.h"

#include "app/MainMenus.h"
#include "app/PaletteController.h"
#include "app/RunProgressDialog.h"
#include "app/SortingConsole.h"
#include "core/DataFile.h"
#include "core/DestinationFile.h"
#include "core/StatusSink.h"
#include "core/StatusTexts.h"
#include "platform/PlatformServices.h"
#include "sorting/MoveCopyRun.h"
#include "sorting/Navigation.h"
#include "sorting/RawPairing.h"
#include "sorting/UndoRun.h"
#include "util/AsyncTask.h"
#include "util/PathRules.h"
#include "util/PictureKind.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QShortcut>
#include <QtConcurrent/QtConcurrentRun>

namespace velkar {

namespace {

// A deep tree names a folder every few microseconds; the message panel gets
// at most one of them in this interval, which is as often as anyone can read.
constexpr int GatherTextIntervalMs = 40;

struct GatherOutcome {
    GatheredFiles found;
    std::exception_ptr failure;
    QString lastText; // what the gather last had to say, shown once it is through
};

} // namespace

struct JobCommands::Gather {
    explicit Gather(QObject* parent) : watcher(new QFutureWatcher<GatherOutcome>(parent)) {}
    // The watcher may be what is ending the gather, from its own signal.
    ~Gather() { watcher->deleteLater(); }
    Gather(const Gather&) = delete;
    Gather& operator=(const Gather&) = delete;

    CommandGuard::Hold hold;
    std::shared_ptr<FileGatherer> gatherer = std::make_shared<FileGatherer>();
    QFutureWatcher<GatherOutcome>* watcher;
};

JobCommands::JobCommands(Window window, std::shared_ptr<FileDialogs> fileDialogs,
                         SortingConsole& console, MainMenus& menus, PaletteController& palette)
    : QObject(window.widget), m_widget(window.widget), m_job(window.job), m_paths(window.paths),
      m_status(window.status), m_guard(window.guard), m_errorReport(std::move(window.errorReport)),
      m_updateTitle(std::move(window.updateTitle)), m_showNotice(std::move(window.showNotice)),
      m_fileDialogs(std::move(fileDialogs)), m_console(console), m_menus(menus), m_palette(palette),
      m_cancelGathering(new QShortcut(QKeySequence(Qt::Key_Escape), window.widget)) {
    m_cancelGathering->setObjectName(QStringLiteral("cancelGathering"));
    m_cancelGathering->setContext(Qt::WindowShortcut);
    m_cancelGathering->setEnabled(false);
    connect(m_cancelGathering, &QShortcut::activated, this, &JobCommands::cancelGathering);
}

JobCommands::~JobCommands() {
    stopWork();
}

void JobCommands::stopWork() {
    if (m_gather) {
        m_gather->gatherer->requestStop();
        m_gather->watcher->disconnect(this);
        m_gather->watcher->waitForFinished();
        m_gather.reset();
    }
    if (m_run) {
        m_run->stopAndWait();
        // The run refers to the job: it goes while the job is still there.
        delete m_run.data();
    }
    m_runHold.release();
}

// ---------------------------------------------------------------- gathering

namespace {

// "画像ﾌｧｲﾙ" with every extension gathered, then a line per kind.
QString pictureFilter(const QStringList& extensions) {
    auto line = [](const QString& name, const QStringList& exts) {
        QStringList masks;
        for (const QString& ext : exts)
            masks << QStringLiteral("*.") + ext;
        return name + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QStringLiteral(")|") +
               masks.join(QLatin1Char(';'));
    };
    QStringList lines{
        line(QCoreApplication::translate("velkar::JobCommands", "画像ﾌｧｲﾙ"), extensions)};
    for (PictureKind kind : allPictureKinds()) {
        QStringList exts = pictureExtensionsOf(kind);
        exts.removeIf([&](const QString& ext) { return !extensions.contains(ext); });
        if (!exts.isEmpty())
            lines << line(pictureKindName(kind), exts);
    }
    return lines.join(QLatin1Char('|'));
}

} // namespace

void JobCommands::selectFiles() {
    FileDialogRequest request;
    request.title = tr("送るﾌｧｲﾙ選択");
    request.filter = pictureFilter(m_job.settings.pictureExtensions);
    const QStringList chosen = m_fileDialogs->openFileNames(m_widget, request);
    if (chosen.isEmpty())
        return;
    const CommandGuard::Hold hold = m_guard.hold();
    m_status.showMessage(statusText::buildingFileList());
    QList<JobEntry> entries = pairedEntries(chosen, m_job.settings.pairRawWithJpeg);
    if (m_job.options.addFile) {
        if (m_job.settings.pairRawWithJpeg)
            joinRawsToJobEntries(m_job, entries);
        m_job.appendEntriesUnique(std::move(entries));
    } else {
        m_job.setEntries(std::move(entries), -1);
    }
    // The view goes to the first file of the whole list, in add mode too.
    m_job.setCurrentIndex(0);
    m_console.refreshFileBox();
    m_console.loadCurrentPicture();
    m_console.showPosition();
    m_job.setDataFileName(QString());
    m_updateTitle(QString());
}

void JobCommands::gatherDroppedFiles(const QStringList& paths) {
    const QString dataFile = FileGatherer::loneDataFile(paths);
    if (!dataFile.isEmpty()) {
        // Reading one data file is what the drop asks for: no walk to wait on.
        const CommandGuard::Hold hold = m_guard.hold();
        m_job.setDataFileName(QString());
        loadDataFile(dataFile);
        m_console.refreshFileBox();
        m_console.showPosition();
        return;
    }

    m_gather = std::make_unique<Gather>(this);
    m_gather->hold = m_guard.hold();
    m_cancelGathering->setEnabled(true);
    const std::shared_ptr<FileGatherer> gatherer = m_gather->gatherer;
    gatherer->setRecursive(m_job.options.recursiveSearch);
    gatherer->setPictureExtensions(m_job.settings.pictureExtensions);
    gatherer->setPairRawWithJpeg(m_job.settings.pairRawWithJpeg);
    // A destination file met on the way counts for the folders dropped after
    // it; the job takes it only when the gather is accepted, so the worker
    // reads what it makes of the options into a copy of its own.
    gatherer->setDestinationFileHandler(
        [g = gatherer.get(), options = m_job.options](const QString& path) mutable {
            options = optionsAfterDestinationFile(path, options);
            g->setRecursive(options.recursiveSearch);
        });

    connect(m_gather->watcher, &QFutureWatcherBase::finished, this, [this] {
        const GatherOutcome outcome = m_gather->watcher->result();
        m_cancelGathering->setEnabled(false);
        m_errorReport.guard([&] {
            // The guard is free once the job has the result, also when taking
            // it fails.
            const auto release = qScopeGuard([this] { m_gather.reset(); });
            if (outcome.failure)
                std::rethrow_exception(outcome.failure);
            if (outcome.found.stopped) {
                m_status.showMessage(QString());
                return;
            }
            m_status.showMessage(outcome.lastText);
            acceptGathered(outcome.found);
        });
    });

    m_gather->watcher->setFuture(QtConcurrent::run([this, gatherer, paths] {
        GatherOutcome outcome;
        QElapsedTimer sinceShown;
        gatherer->setTextReport([&](const QString& text) {
            outcome.lastText = text;
            if (sinceShown.isValid() && !sinceShown.hasExpired(GatherTextIntervalMs))
                return;
            sinceShown.start();
            // Delivered before the watcher's end: both are posted to the
            // window thread, in this order.
            QMetaObject::invokeMethod(
                this, [this, text] { m_status.showMessage(text); }, Qt::QueuedConnection);
        });
        try {
            outcome.found = gatherer->gather(paths);
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        return outcome;
    }));
}

void JobCommands::cancelGathering() {
    if (m_gather)
        m_gather->gatherer->requestStop();
}

void JobCommands::acceptGathered(const GatheredFiles& found) {
    m_job.setDataFileName(QString());
    // In the order met: a later one replaces what an earlier one gave.
    for (const QString& destinationFile : found.destinationFiles)
        loadDestinationFile(destinationFile);
    if (!found.pictures.isEmpty()) {
        m_status.showMessage(statusText::buildingFileList());
        if (m_job.options.addFile) {
            QList<JobEntry> entries = found.entries;
            if (m_job.settings.pairRawWithJpeg)
                joinRawsToJobEntries(m_job, entries);
            m_job.appendEntriesUnique(std::move(entries));
        } else {
            m_job.setEntries(found.entries, -1);
        }
    }
    // A destination file loaded on the way gave the job its data file.
    m_updateTitle(m_job.dataFileName());
    m_console.refreshFileBox();
    // Also when nothing was gathered; in add mode the current file stays.
    if (m_job.fileCount() > 0 && !m_job.options.addFile)
        m_console.goToFile(0);
    m_console.refreshFileBox();
    m_console.showPosition();
}

// ---------------------------------------------------------------- data and destination files

void JobCommands::openStartupDataFile(const QStringList& arguments) {
    const QString defaultData = m_paths.defaultDataFile();
    if (QFileInfo(defaultData).isFile()) {
        m_errorReport.guard([&] { loadDataFile(defaultData); });
        // Also when it could not be read: saving goes there, and AutoSave
        // is offered for it.
        m_proposedDataFile = defaultData;
        m_job.setAutoSaveEnabled(true);
        m_menus.updateAutoSaveItem();
    } else if (!arguments.isEmpty() &&
               upperExtension(arguments.constFirst()) == QStringLiteral(".KVX")) {
        m_errorReport.guard([&] { loadDataFile(arguments.constFirst()); });
        m_proposedDataFile = m_job.dataFileName();
    }
}

void JobCommands::loadDataFile(const QString& path) {
    const DataLoadResult result = velkar::loadDataFile(m_job, path, m_paths, m_status);
    m_updateTitle(path);
    if (result.destinationsReplaced)
        applyLoadedDestinations();
    m_console.refreshFileBox();
    if (result.position >= 0)
        m_console.goToFile(result.position);
    else
        m_console.refreshCurrentFile();
    m_proposedDataFile = path;
    m_menus.updateAutoSaveItem();
    if (result.droppedFiles > 0)
        m_showNotice(statusText::missingFilesDropped(result.droppedFiles));
    else
        m_status.showMessage(QString());
}

void JobCommands::loadDestinationFile(const QString& path) {
    if (velkar::loadDestinationFile(m_job, path))
        applyLoadedDestinations();
}

void JobCommands::applyLoadedDestinations() {
    m_console.refreshDestinationBox();
    // The file may carry options as well.
    m_menus.updateCheckMarks();
    m_menus.rebuildNextDestinationMenu();
    m_palette.resetNumbers();
    m_console.showDestinationOfCurrent();
}

void JobCommands::openDataFile() {
    FileDialogRequest request;
    request.title = tr("ﾃﾞｰﾀﾌｧｲﾙを開く");
    request.filter = tr("ﾃﾞｰﾀﾌｧｲﾙ (*.KVX)|*.KVX|振り分け先ﾃﾞｰﾀ (*.KVP)|*.KVP|"
                        "番号ﾌｧｲﾙ (*.KVM)|*.KVM|全てのﾌｧｲﾙ (*.*)|*.*");
    request.defaultSuffix = QStringLiteral("KVX");
    const QString path = m_fileDialogs->openFileName(m_widget, request);
    if (path.isEmpty())
        return;
    const CommandGuard::Hold hold = m_guard.hold();
    const QString ext = upperExtension(path);
    if (ext == QStringLiteral(".KVP"))
        loadDestinationFile(path);
    else if (ext == QStringLiteral(".KVM"))
        m_palette.openNumberFile(path);
    else
        loadDataFile(path);
}

void JobCommands::save() {
    if (m_job.dataFileName().isEmpty())
        saveAs();
    else
        saveDataFile(m_job.dataFileName());
}

void JobCommands::saveAs() {
    FileDialogRequest request;
    request.title = tr("ﾃﾞｰﾀﾌｧｲﾙを保存");
    request.filter = tr("ﾃﾞｰﾀﾌｧｲﾙ (*.KVX)|*.KVX|全てのﾌｧｲﾙ (*.*)|*.*");
    request.defaultSuffix = QStringLiteral("KVX");
    request.fileName = m_proposedDataFile;
    const QString path = m_fileDialogs->saveFileName(m_widget, request);
    if (path.isEmpty())
        return;
    m_proposedDataFile = path;
    m_updateTitle(path);
    saveDataFileAs(m_job, path, m_paths, m_status);
    m_menus.updateAutoSaveItem();
}

void JobCommands::saveDataFile(const QString& path) {
    velkar::saveDataFile(m_job, path, m_status);
}

// ---------------------------------------------------------------- move, copy, separation

void JobCommands::moveAssignedFiles() {
    transferAssignedFiles(TransferMode::Move);
}

void JobCommands::copyAssignedFiles() {
    transferAssignedFiles(TransferMode::Copy);
}

void JobCommands::transferAssignedFiles(TransferMode mode) {
    CommandGuard::Hold hold = m_guard.hold();
    auto run = std::make_shared<MoveCopyRun>(
        m_job, m_paths, m_status, *m_fileOps, [this](const QString& path) { saveDataFile(path); },
        [this](int index) { showPositionAfterRun(index); });
    run->prepare(mode);
    m_runHold = std::move(hold);
    // ops keeps the file layer the worker goes through alive until it ends,
    // even if the window is given another meanwhile.
    m_run = RunProgressDialog::start(
        run, mode == TransferMode::Move ? statusText::moving() : statusText::copying(), m_widget,
        [this, run, ops = m_fileOps](std::exception_ptr failure) {
            MoveCopyResult result;
            m_errorReport.guard([&] {
                const auto release = qScopeGuard([this] { m_runHold.release(); });
                if (failure)
                    std::rethrow_exception(failure);
                result = run->finish();
            });
            updateUndoItem();
            // Reported once the window takes commands again.
            m_errorReport.guard([&] { result.raiseErrors(); });
        });
}

void JobCommands::undoLastRun() {
    // The run's journal is read, and the undo's begun, on a worker: a long
    // run's journal takes a while to read. The guard refuses commands until
    // the undo itself is through.
    auto hold = std::make_shared<CommandGuard::Hold>(m_guard.hold());
    m_status.showMessage(statusText::undoing());
    runThenCallback(
        this,
        [paths = ProgramPaths(m_paths), ops = m_fileOps, dataFile = m_job.dataFileName()] {
            return std::make_shared<UndoPlan>(UndoRun::plan(paths, *ops, dataFile));
        },
        [this, hold](const AsyncResult<std::shared_ptr<UndoPlan>>& planned) {
            if (!planned.ok()) {
                hold->release();
                m_status.showMessage(QString());
                updateUndoItem();
            }
            m_errorReport.guard([&] { startUndo(std::move(*planned.get()), std::move(*hold)); });
        });
}

void JobCommands::startUndo(UndoPlan plan, CommandGuard::Hold hold) {
    auto undo = std::make_shared<UndoRun>(
        m_job, m_paths, m_status, *m_fileOps, [this](const QString& path) { saveDataFile(path); },
        [this](int index) { showPositionAfterRun(index); });
    undo->prepare(std::move(plan));
    m_runHold = std::move(hold);
    // ops: as for a move.
    const auto finished = [this, undo, ops = m_fileOps](std::exception_ptr failure) {
        UndoResult result;
        m_errorReport.guard([&] {
            const auto release = qScopeGuard([this] { m_runHold.release(); });
            if (failure)
                std::rethrow_exception(failure);
            result = undo->finish();
        });
        updateUndoItem();
        m_errorReport.guard([&] { result.raiseErrors(); });
    };
    m_run = RunProgressDialog::start(undo, statusText::undoing(), m_widget, finished);
}

void JobCommands::showPositionAfterRun(int index) {
    m_console.refreshFileBox();
    // The current file may have left the job: then nothing of it stays on
    // screen.
    if (index >= 0)
        m_console.goToFile(index);
    else
        m_console.refreshCurrentFile();
}

namespace {
struct RecoveryOutcome {
    RecoveryReport report;
    bool undoAvailable = false;
};
} // namespace

void JobCommands::recoverInterruptedRun(std::function<void(const RecoveryReport&)> then) {
    // On a worker: the journals and the files they name may be on a slow
    // disk. Nothing reads the job meanwhile, and the guard keeps commands
    // out until the recovery is through.
    auto hold = std::make_shared<CommandGuard::Hold>(m_guard.hold());
    runThenCallback(
        this,
        [paths = ProgramPaths(m_paths), ops = m_fileOps] {
            RecoveryOutcome outcome;
            outcome.report = velkar::recoverInterruptedRun(paths, *ops);
            outcome.undoAvailable = UndoRun::isAvailable(paths);
            return outcome;
        },
        [this, hold, then = std::move(then)](const AsyncResult<RecoveryOutcome>& result) {
            hold->release();
            RecoveryOutcome outcome;
            // The start goes on whatever happened.
            m_errorReport.guard([&] { outcome = result.get(); });
            if (!outcome.report.errors.isEmpty())
                m_errorReport.show(outcome.report.errors.join(QLatin1Char('\n')));
            setUndoItem(outcome.undoAvailable);
            then(outcome.report);
        });
}

void JobCommands::updateUndoItem() {
    // Whether there is anything to undo takes reading the whole journal, on
    // a worker; the newest answer wins.
    auto hold = std::make_shared<CommandGuard::Hold>(m_guard.hold());
    const int request = ++m_undoItemRequest;
    runThenCallback(
        this, [paths = ProgramPaths(m_paths)] { return UndoRun::isAvailable(paths); },
        [this, hold, request](const AsyncResult<bool>& available) {
            if (request == m_undoItemRequest)
                setUndoItem(available.ok() && available.value);
        });
}

void JobCommands::setUndoItem(bool available) {
    m_menus.action(QStringLiteral("actionUndo"))->setEnabled(available);
}

void JobCommands::separateFiles() {
    m_status.showMessage(statusText::separating());
    velkar::separateFiles(m_job);
    m_console.refreshFileBox();
    m_console.goToFile(0);
    m_status.showMessage(QString());
}

} // namespace velkar
