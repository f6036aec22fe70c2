#include "app/JobCommands.h"

#include "app/MainMenus.h"
#include "app/PaletteController.h"
#include "app/RunProgressDialog.h"
#include "app/SortingConsole.h"
#include "core/DataFile.h"
#include "core/DestinationFile.h"
#include "core/JobModel.h"
#include "core/StatusSink.h"
#include "core/StatusTexts.h"
#include "images/ThumbnailCache.h"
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
#include <QLocale>
#include <QScopeGuard>
#include <QShortcut>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <optional>

namespace velkar {

namespace {

// A deep tree names a folder every few microseconds; the message panel gets
// at most one of them in this interval, which is as often as anyone can read.
constexpr int GatherTextIntervalMs = 40;

// How often the message panel shows how far the check of a data file's files
// has come; the first showing comes only when the check lasts that long.
constexpr int LoadProgressIntervalMs = 200;

struct GatherOutcome {
    GatheredFiles found;
    DestinationFilesRead destinations;
    QString lastText; // what the gather last had to say, shown once it is through
};

// The desktop's thumbnails follow the files a run moved, as a file
// manager's do, and those of files it sent to the trash or an undo deleted
// go: read back from the run's journal on a worker once the run is through.
// Nothing waits for it; a cache that cannot be written only costs a
// thumbnail made again.
void moveThumbnailsAfterRun(const QString& journalPath) {
    QThreadPool::globalInstance()->start([journalPath] {
        std::optional<Journal> journal;
        try {
            journal = readJournal(journalPath);
        } catch (const std::exception&) {
            return;
        }
        if (!journal || journal->kind == RunKind::Copy)
            return;
        const ThumbnailCache cache;
        for (const JournalEntry& entry : std::as_const(journal->done)) {
            // An undone copy deletes the copy, its source.
            if (journal->kind == RunKind::UndoCopy || isTrashAssignment(entry.folder))
                cache.forget(entry.source);
            else
                cache.moveEntry(entry.source, entry.target);
        }
    });
}

} // namespace

// A data file read on a worker: which one (empty when a start had none to
// read) and what was found, or why it could not be read.
struct JobCommands::LoadOutcome {
    QString path;
    DataFileRead read;
    std::exception_ptr failure;
};

struct JobCommands::Gather {
    CommandGuard::Hold hold;
    std::shared_ptr<FileGatherer> gatherer = std::make_shared<FileGatherer>();
    // The gather's result is handed to this object: it goes with the gather.
    QObject receiver;
    QFuture<AsyncResult<GatherOutcome>> work;
};

// What the window shares with the worker that reads a data file: the request
// to stop, and how far the check of the listed files has come.
struct LoadState {
    std::atomic<bool> stop{false};
    std::atomic<qint64> checked{0};
    std::atomic<qint64> listed{0};
};

struct JobCommands::DestinationLoad {
    CommandGuard::Hold hold;
    QObject receiver; // as for a gather
};

struct JobCommands::Load {
    CommandGuard::Hold hold;
    std::shared_ptr<LoadState> state = std::make_shared<LoadState>();
    QObject receiver; // as for a gather
    QTimer progress;
    bool progressShown = false;
    std::function<void()> done; // called once the load has ended, whichever way
};

JobCommands::JobCommands(Window window, std::shared_ptr<FileDialogs> fileDialogs,
                         SortingConsole& console, MainMenus& menus, PaletteController& palette)
    : QObject(window.widget), m_widget(window.widget), m_job(window.job), m_paths(window.paths),
      m_status(window.status), m_guard(window.guard), m_errorReport(std::move(window.errorReport)),
      m_updateTitle(std::move(window.updateTitle)), m_showNotice(std::move(window.showNotice)),
      m_fileDialogs(std::move(fileDialogs)), m_console(console), m_menus(menus), m_palette(palette),
      m_cancelWork(new QShortcut(QKeySequence(Qt::Key_Escape), window.widget)) {
    m_cancelWork->setObjectName(QStringLiteral("cancelWork"));
    m_cancelWork->setContext(Qt::WindowShortcut);
    m_cancelWork->setEnabled(false);
    connect(m_cancelWork, &QShortcut::activated, this, [this] {
        cancelGathering();
        cancelLoading();
    });
}

JobCommands::~JobCommands() {
    stopWork();
}

void JobCommands::stopWork() {
    if (m_gather) {
        m_gather->gatherer->requestStop();
        // The worker reports its progress to this object.
        m_gather->work.waitForFinished();
        m_gather.reset();
    }
    // A worker reading a data file shares nothing with the window but its
    // state: it is told to stop and left to end on its own, which a file
    // check hanging on a lost network share may take long to do.
    cancelLoading();
    m_destinationLoad.reset();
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
        // Opening one data file is what the drop asks for: no walk to wait on.
        loadDataFile(dataFile);
        return;
    }

    m_gather = std::make_unique<Gather>();
    m_gather->hold = m_guard.hold();
    m_cancelWork->setEnabled(true);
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

    const auto work = [this, gatherer, paths, settings = m_job.settings, options = m_job.options] {
        GatherOutcome outcome;
        QElapsedTimer sinceShown;
        gatherer->setTextReport([&](const QString& text) {
            outcome.lastText = text;
            if (sinceShown.isValid() && !sinceShown.hasExpired(GatherTextIntervalMs))
                return;
            sinceShown.start();
            // Delivered before the result: both are posted to the window
            // thread, in this order. This object outlives the worker (see
            // stopWork).
            QMetaObject::invokeMethod(
                this, [this, text] { m_status.showMessage(text); }, Qt::QueuedConnection);
        });
        outcome.found = gatherer->gather(paths);
        if (!outcome.found.stopped)
            outcome.destinations =
                readDestinationFiles(outcome.found.destinationFiles, settings, options);
        return outcome;
    };
    m_gather->work = runThenCallback(
        &m_gather->receiver, work, [this](const AsyncResult<GatherOutcome>& result) {
            m_cancelWork->setEnabled(false);
            m_errorReport.guard([&] {
                // The guard is free once the job has the result, also when
                // taking it fails.
                const auto release = qScopeGuard([this] { m_gather.reset(); });
                const GatherOutcome& outcome = result.get();
                if (outcome.found.stopped) {
                    m_status.showMessage(QString());
                    return;
                }
                m_status.showMessage(outcome.lastText);
                acceptGathered(outcome.found, outcome.destinations);
                if (outcome.found.undecodableNames > 0)
                    m_status.showMessage(
                        statusText::undecodableNamesLeftOut(outcome.found.undecodableNames));
            });
        });
}

void JobCommands::cancelGathering() {
    if (m_gather)
        m_gather->gatherer->requestStop();
}

void JobCommands::acceptGathered(const GatheredFiles& found,
                                 const DestinationFilesRead& destinations) {
    m_job.setDataFileName(QString());
    takeDestinations(destinations);
    if (!found.pictures.isEmpty()) {
        m_status.showMessage(statusText::buildingFileList());
        if (m_job.options.addFile) {
            QList<JobEntry> entries = found.entries;
            if (m_job.settings.pairRawWithJpeg)
                joinRawsToJobEntries(m_job, entries);
            m_job.appendEntriesUnique(std::move(entries), found.foldingFolders);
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

void JobCommands::openStartupDataFile(const QStringList& arguments, std::function<void()> done) {
    const QString defaultData = m_paths.defaultDataFile();
    const QString argument =
        !arguments.isEmpty() && upperExtension(arguments.constFirst()) == QStringLiteral(".KVX")
            ? arguments.constFirst()
            : QString();
    // Whether the default data file is there is the worker's to find out.
    startLoad([defaultData,
               argument] { return QFileInfo(defaultData).isFile() ? defaultData : argument; },
              defaultData, std::move(done));
}

void JobCommands::loadDataFile(const QString& path) {
    startLoad([path] { return path; }, QString(), {});
}

void JobCommands::startLoad(std::function<QString()> choosePath, const QString& startupDefault,
                            std::function<void()> done) {
    // A load under way is the older request: the newer one wins.
    cancelLoading();
    m_load = std::make_unique<Load>();
    m_load->hold = m_guard.hold();
    m_load->done = std::move(done);
    m_cancelWork->setEnabled(true);
    const std::shared_ptr<LoadState> state = m_load->state;
    // Said only once the reading lasts more than a moment, and then with
    // the count of a large job's files checked so far.
    m_load->progress.setInterval(LoadProgressIntervalMs);
    connect(&m_load->progress, &QTimer::timeout, this, [this, state] {
        const qint64 listed = state->listed.load();
        m_status.showMessage(listed > 0 ? loadProgressText(state->checked.load(), listed)
                                        : statusText::readingData());
        m_load->progressShown = true;
    });
    m_load->progress.start();

    DataFileReadControl control;
    if (m_fileExists)
        control.fileExists = m_fileExists;
    control.stopRequested = [state] { return state->stop.load(); };
    control.progress = [state](qsizetype checked, qsizetype listed) {
        state->checked.store(checked);
        state->listed.store(listed);
    };
    // The worker takes copies of everything it reads; it never sees the job.
    const auto work = [choosePath = std::move(choosePath), paths = m_paths,
                       settings = m_job.settings, options = m_job.options, control] {
        LoadOutcome outcome;
        try {
            outcome.path = choosePath();
            if (!outcome.path.isEmpty())
                outcome.read = readDataFile(outcome.path, paths, settings, options, control);
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        return outcome;
    };
    runThenCallback(&m_load->receiver, work,
                    [this, startupDefault](AsyncResult<LoadOutcome> result) {
                        finishLoad(result.value, startupDefault);
                    });
}

void JobCommands::finishLoad(LoadOutcome& outcome, const QString& startupDefault) {
    // The guard is free once the job has taken the file, also when taking it
    // fails.
    const std::unique_ptr<Load> load = std::move(m_load);
    m_cancelWork->setEnabled(isGathering());
    if (load->progressShown)
        m_status.showMessage(QString());
    m_errorReport.guard([&] {
        if (outcome.failure)
            std::rethrow_exception(outcome.failure);
        if (!outcome.path.isEmpty() && !outcome.read.stopped)
            takeLoadedDataFile(std::move(outcome.read));
    });
    // A start that found the default data file saves there and offers
    // AutoSave for it, also when it could not be read.
    if (!startupDefault.isEmpty() && outcome.path == startupDefault) {
        m_proposedDataFile = outcome.path;
        m_job.setAutoSaveEnabled(true);
        m_menus.updateAutoSaveItem();
    }
    m_console.showPosition();
    if (load->done)
        load->done();
}

bool JobCommands::isLoading() const {
    return m_load != nullptr;
}

void JobCommands::cancelLoading() {
    if (!m_load)
        return;
    // The job has not been touched yet: dropping the load leaves it as it
    // was, and the worker's result goes nowhere.
    m_load->state->stop.store(true);
    const std::unique_ptr<Load> load = std::move(m_load);
    m_cancelWork->setEnabled(isGathering());
    if (load->progressShown)
        m_status.showMessage(QString());
    if (load->done)
        load->done();
}

void JobCommands::takeLoadedDataFile(DataFileRead read) {
    const QString path = read.path;
    const DataLoadResult result = applyDataFile(m_job, std::move(read));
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

QString JobCommands::loadProgressText(qint64 checked, qint64 listed) {
    return tr("%1 (%2 / %Ln ﾌｧｲﾙ)", nullptr, int(qMin<qint64>(listed, INT_MAX)))
        .arg(statusText::readingData(), QLocale().toString(checked));
}

void JobCommands::loadDestinationFile(const QString& path) {
    // A small file, read on a worker all the same, under the guard: the job
    // takes it once it is read.
    m_destinationLoad = std::make_unique<DestinationLoad>();
    m_destinationLoad->hold = m_guard.hold();
    runThenCallback(
        &m_destinationLoad->receiver,
        [path, settings = m_job.settings, options = m_job.options] {
            return readDestinationFiles({path}, settings, options);
        },
        [this](const AsyncResult<DestinationFilesRead>& result) {
            // The guard is free once the job has taken the file.
            const std::unique_ptr<DestinationLoad> done = std::move(m_destinationLoad);
            m_errorReport.guard([&] { takeDestinations(result.get()); });
        });
}

void JobCommands::takeDestinations(const DestinationFilesRead& read) {
    if (applyDestinationFiles(m_job, read))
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
            moveThumbnailsAfterRun(m_paths.logFile(runJournalName()));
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
        moveThumbnailsAfterRun(m_paths.logFile(undoJournalName()));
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
