#include "app/JobCommands.h"

#include "app/DataFileOpening.h"
#include "app/MainMenus.h"
#include "app/PaletteController.h"
#include "app/RunProgressDialog.h"
#include "app/RunThumbnails.h"
#include "app/SortingConsole.h"
#include "core/DataFile.h"
#include "core/DestinationFile.h"
#include "core/JobModel.h"
#include "core/StatusSink.h"
#include "core/StatusTexts.h"
#include "platform/PlatformServices.h"
#include "sorting/MoveCopyRun.h"
#include "sorting/Navigation.h"
#include "sorting/RawPairing.h"
#include "sorting/UndoRun.h"
#include "util/AsyncTask.h"
#include "util/Errors.h"
#include "util/NaturalOrder.h"
#include "util/PathRules.h"
#include "util/PictureKind.h"

#include <QAction>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QShortcut>

#include <optional>

namespace velkar {

namespace {

// A deep tree names a folder every few microseconds; the message panel gets
// at most one of them in this interval, which is as often as anyone can read.
constexpr int GatherTextIntervalMs = 40;

struct GatherOutcome {
    GatheredFiles found;
    DestinationFilesRead destinations;
    QString lastText; // what the gather last had to say, shown once it is through
};

} // namespace

struct JobCommands::Gather {
    CommandGuard::Hold hold;
    std::shared_ptr<FileGatherer> gatherer = std::make_shared<FileGatherer>();
    // The gather's result is handed to this object: it goes with the gather.
    QObject receiver;
    QFuture<AsyncResult<GatherOutcome>> work;
};

struct JobCommands::DestinationLoad {
    CommandGuard::Hold hold;
    QObject receiver; // as for a gather
};

JobCommands::JobCommands(Window window, std::shared_ptr<FileDialogs> fileDialogs,
                         SortingConsole& console, MainMenus& menus, PaletteController& palette)
    : QObject(window.widget), m_widget(window.widget), m_job(window.job), m_paths(window.paths),
      m_status(window.status), m_guard(window.guard), m_errorReport(std::move(window.errorReport)),
      m_updateTitle(std::move(window.updateTitle)), m_showNotice(std::move(window.showNotice)),
      m_fileDialogs(std::move(fileDialogs)), m_console(console), m_menus(menus), m_palette(palette),
      m_cancelWork(new QShortcut(QKeySequence(Qt::Key_Escape), window.widget)) {
    m_opening = std::make_unique<DataFileOpening>(
        DataFileOpening::Window{m_job, m_paths, m_status, m_guard, m_errorReport, m_updateTitle,
                                m_showNotice, [this] { applyLoadedDestinations(); },
                                [this](const QString& path) { m_proposedDataFile = path; },
                                // Esc cancels whichever of a gather and a reading is under way.
                                [this] { m_cancelWork->setEnabled(isGathering() || isLoading()); }},
        console, menus);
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
    // A worker reading a data file shares nothing with the window: it is
    // told to stop and left to end on its own (see DataFileOpening).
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
    QStringList chosen = m_fileDialogs->openFileNames(m_widget, request);
    if (chosen.isEmpty())
        return;
    // The dialog gives the names in the order they were selected: they join
    // the job in name order, as a dropped folder's do.
    NaturalOrder().sortAsWalked(chosen);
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
    m_opening->openAtStart(arguments, std::move(done));
}

void JobCommands::loadDataFile(const QString& path) {
    m_opening->open(path);
}

bool JobCommands::isLoading() const {
    return m_opening->isOpening();
}

void JobCommands::cancelLoading() {
    m_opening->cancel();
}

void JobCommands::setFileExistsCheck(std::function<bool(const QString&)> check) {
    m_opening->setFileExistsCheck(std::move(check));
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
        saveInBackground();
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
    nameDataFile(m_job, path, m_paths);
    m_menus.updateAutoSaveItem();
    saveInBackground();
}

// The data file may be on a slow disk: it is written on a worker, from the
// job as it is now, while the guard keeps commands out.
void JobCommands::saveInBackground(std::function<void()> afterSaved) {
    auto hold = std::make_shared<CommandGuard::Hold>(m_guard.hold());
    m_status.showMessage(statusText::saving());
    runThenCallback(
        this,
        [entries = m_job.entries(), current = m_job.currentIndex(), path = m_job.dataFileName()] {
            writeDataFile(entries, current, path);
        },
        [this, hold, afterSaved = std::move(afterSaved)](const AsyncResult<void>& result) {
            hold->release();
            m_errorReport.guard([&] {
                result.get();
                m_status.showMessage(statusText::savingDone());
                if (afterSaved)
                    afterSaved();
            });
        });
}

// A run saves the job at its end, on the worker that writes its records:
// the job does not change meanwhile, and the message panel is the run's.
void JobCommands::saveDataFileOfRun(const QString& path) {
    writeDataFile(m_job.entries(), m_job.currentIndex(), path);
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
        m_job, m_paths, m_status, *m_fileOps,
        [this](const QString& path) { saveDataFileOfRun(path); },
        [this](int index) { showPositionAfterRun(index); });
    run->prepare(mode);
    startRun(run, mode == TransferMode::Move ? statusText::moving() : statusText::copying(),
             std::move(hold));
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
        m_job, m_paths, m_status, *m_fileOps,
        [this](const QString& path) { saveDataFileOfRun(path); },
        [this](int index) { showPositionAfterRun(index); });
    undo->prepare(std::move(plan));
    startRun(undo, statusText::undoing(), std::move(hold));
}

void JobCommands::startRun(std::shared_ptr<JournaledRun> run, const QString& title,
                           CommandGuard::Hold hold) {
    m_runHold = std::move(hold);
    // ops keeps the file layer the worker goes through alive until it ends,
    // even if the window is given another meanwhile.
    m_run = RunProgressDialog::start(
        run, title, m_widget,
        [this, run, ops = m_fileOps](std::exception_ptr failure) { finishRun(run, failure); });
}

void JobCommands::finishRun(std::shared_ptr<JournaledRun> run, std::exception_ptr failure) {
    std::optional<RunResult> updated;
    m_errorReport.guard([&] {
        auto release = qScopeGuard([this] { m_runHold.release(); });
        if (failure)
            std::rethrow_exception(failure);
        updated = run->updateJob();
        release.dismiss();
    });
    if (!updated) {
        // A run that failed has no result: the thumbnails of its files stay
        // as they are, which costs at most thumbnails made again, and the
        // undo item goes by its journal.
        updateUndoItem();
        return;
    }
    // The logs, the data file and the journal's end on a worker: the data
    // file may be on a slow disk, and a long run's logs are long. Whatever
    // goes wrong there joins the run's errors, and the run still ends.
    runThenCallback(
        this,
        [run, result = std::move(*updated)]() mutable {
            try {
                run->writeRecords(result);
            } catch (...) {
                result.errors << errorText(std::current_exception());
            }
            return result;
        },
        [this, run](const AsyncResult<RunResult>& written) {
            std::optional<RunResult> result;
            m_errorReport.guard([&] {
                const auto release = qScopeGuard([this] { m_runHold.release(); });
                result = written.get();
                run->showOutcome(*result);
            });
            if (result)
                startThumbnailsAfterRun(*result);
            updateUndoItem(result ? result->undoable : std::nullopt);
            // Reported once the window takes commands again.
            if (result)
                m_errorReport.guard([&] { result->raiseErrors(); });
        });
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

void JobCommands::updateUndoItem(std::optional<int> undoable) {
    // An answer under way is older than this one.
    const int request = ++m_undoItemRequest;
    // A run that vouches for the journal it left says how much an undo can
    // take back; otherwise that takes reading the whole journal, on a
    // worker, and the newest answer wins.
    if (undoable) {
        setUndoItem(*undoable > 0);
        return;
    }
    auto hold = std::make_shared<CommandGuard::Hold>(m_guard.hold());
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
