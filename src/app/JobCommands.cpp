#include "app/JobCommands.h"

#include "app/DataFileOpening.h"
#include "app/MainMenus.h"
#include "app/MotionFactsReader.h"
#include "app/PaletteController.h"
#include "app/RunProgressDialog.h"
#include "app/RunThumbnails.h"
#include "app/SortingConsole.h"
#include "core/DataFile.h"
#include "core/DestinationFile.h"
#include "core/JobModel.h"
#include "core/StatusSink.h"
#include "core/StatusTexts.h"
#include "core/SubfoldersChoice.h"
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
#include <QStandardPaths>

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
    bool addToJob = false; // the files found join the job whatever the add option says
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
      m_beforeReplacing(std::move(window.beforeReplacing)), m_fileDialogs(std::move(fileDialogs)),
      m_console(console), m_menus(menus), m_palette(palette),
      m_cancelWork(new QShortcut(QKeySequence(Qt::Key_Escape), window.widget)) {
    m_opening = std::make_unique<DataFileOpening>(
        DataFileOpening::Window{m_job, m_paths, m_status, m_guard, m_errorReport, m_updateTitle,
                                m_showNotice, [this] { applyLoadedDestinations(); },
                                [this](const QString& path) { m_proposedDataFile = path; },
                                // Esc cancels whichever of a gather and a reading is under way.
                                [this] { m_cancelWork->setEnabled(isGathering() || isLoading()); },
                                [this] { emit filesGathered(false); }},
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
    if (m_job.options.addFile)
        takeChosenFiles(chosen, true);
    else
        m_beforeReplacing(true, [this, chosen](bool add) { takeChosenFiles(chosen, add); });
}

void JobCommands::takeChosenFiles(const QStringList& chosen, bool addToJob) {
    // A movie chosen with its still (or joining one in the job) is a Live
    // Photo only if reading it says so, which the window thread may not do:
    // such a choice is gathered on the worker, as a drop of the same files.
    const bool adding = m_job.options.addFile || addToJob;
    if (m_job.settings.pairRawWithJpeg &&
        mayHoldLivePhoto(chosen, adding ? m_job.files() : QStringList())) {
        gather(chosen, addToJob, std::nullopt);
        return;
    }
    const CommandGuard::Hold hold = m_guard.hold();
    m_status.showMessage(statusText::buildingFileList());
    QList<JobEntry> entries = pairedEntries(chosen, m_job.settings.pairRawWithJpeg);
    if (m_job.options.addFile || addToJob) {
        if (m_job.settings.pairRawWithJpeg)
            joinRawsToJobEntries(m_job, entries);
        m_job.appendEntriesUnique(std::move(entries));
    } else {
        m_job.setEntries(std::move(entries), -1);
    }
    emit filesGathered(!m_job.options.addFile && !addToJob);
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
        m_beforeReplacing(false, [this, dataFile](bool) { loadDataFile(dataFile); });
        return;
    }
    if (m_job.options.addFile)
        gather(paths, true, std::nullopt);
    else
        m_beforeReplacing(true, [this, paths](bool add) { gather(paths, add, std::nullopt); });
}

void JobCommands::openFolder() {
    FolderChoice request;
    request.title = tr("フォルダを開く");
    request.subfolders = m_subfolders;
    // Where pictures are kept, until a folder has been chosen.
    request.folder = m_lastFolder.isEmpty()
                         ? QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)
                         : m_lastFolder;
    const std::optional<FolderChoice> chosen = m_fileDialogs->chooseFolder(m_widget, request);
    if (!chosen || chosen->folder.isEmpty())
        return;
    m_lastFolder = chosen->folder;
    if (chosen->subfolders != m_subfolders) {
        m_subfolders = chosen->subfolders;
        // Remembered for the next opening, in the program's own settings
        // file, on a worker; a file that cannot be written costs only that.
        runThenCallback(
            this,
            [path = m_paths.settingsFile(), on = m_subfolders] { writeSubfoldersChoice(path, on); },
            [](const AsyncResult<void>&) {});
    }
    const QStringList paths{chosen->folder};
    const bool subfolders = chosen->subfolders;
    if (m_job.options.addFile)
        gather(paths, true, subfolders);
    else
        m_beforeReplacing(true,
                          [this, paths, subfolders](bool add) { gather(paths, add, subfolders); });
}

void JobCommands::gather(const QStringList& paths, bool addToJob, std::optional<bool> subfolders) {
    m_gather = std::make_unique<Gather>();
    m_gather->hold = m_guard.hold();
    m_gather->addToJob = addToJob;
    m_cancelWork->setEnabled(true);
    const std::shared_ptr<FileGatherer> gatherer = m_gather->gatherer;
    gatherer->setRecursive(subfolders.value_or(m_job.options.recursiveSearch));
    gatherer->setPictureExtensions(m_job.settings.pictureExtensions);
    gatherer->setPairRawWithJpeg(m_job.settings.pairRawWithJpeg);
    gatherer->setMotionProbe(readMotionFacts);
    // A Live Photo's movie added later can join its still in the job only
    // where the worker read both: it gets the job's names to look for it.
    if (addToJob || m_job.options.addFile)
        gatherer->setJobFiles(m_job.files());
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
                acceptGathered(outcome.found, outcome.destinations, m_gather->addToJob);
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
                                 const DestinationFilesRead& destinations, bool addToJob) {
    m_job.setDataFileName(QString());
    takeDestinations(destinations);
    if (!found.pictures.isEmpty()) {
        m_status.showMessage(statusText::buildingFileList());
        if (m_job.options.addFile || addToJob) {
            QList<JobEntry> entries = found.entries;
            if (m_job.settings.pairRawWithJpeg)
                joinRawsToJobEntries(m_job, entries, found.motionClips, found.stillIds);
            m_job.appendEntriesUnique(std::move(entries), found.foldingFolders);
        } else {
            m_job.setEntries(found.entries, -1);
        }
        emit filesGathered(!m_job.options.addFile && !addToJob);
    }
    // A destination file loaded on the way gave the job its data file.
    m_updateTitle(m_job.dataFileName());
    m_console.refreshFileBox();
    // Also when nothing was gathered; in add mode the current file stays.
    if (m_job.fileCount() > 0 && !m_job.options.addFile && !addToJob)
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
    const QString ext = upperExtension(path);
    if (ext == QStringLiteral(".KVP")) {
        loadDestinationFile(path);
    } else if (ext == QStringLiteral(".KVM")) {
        const CommandGuard::Hold hold = m_guard.hold();
        m_palette.openNumberFile(path);
    } else {
        // A data file replaces the job as a whole: nothing to add it to.
        m_beforeReplacing(false, [this, path](bool) { loadDataFile(path); });
    }
}

void JobCommands::save() {
    if (m_job.dataFileName().isEmpty())
        saveAs();
    else
        saveInBackground();
}

void JobCommands::saveAs() {
    if (nameDataFile())
        saveInBackground();
}

void JobCommands::saveThen(std::function<void()> then) {
    if (!m_job.dataFileName().isEmpty() || nameDataFile())
        saveInBackground(std::move(then));
}

bool JobCommands::nameDataFile() {
    FileDialogRequest request;
    request.title = tr("ﾃﾞｰﾀﾌｧｲﾙを保存");
    request.filter = tr("ﾃﾞｰﾀﾌｧｲﾙ (*.KVX)|*.KVX|全てのﾌｧｲﾙ (*.*)|*.*");
    request.defaultSuffix = QStringLiteral("KVX");
    request.fileName = m_proposedDataFile;
    const QString path = m_fileDialogs->saveFileName(m_widget, request);
    if (path.isEmpty())
        return false;
    m_proposedDataFile = path;
    m_updateTitle(path);
    velkar::nameDataFile(m_job, path, m_paths);
    m_menus.updateAutoSaveItem();
    return true;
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
                m_job.markAssignmentsSaved();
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

void JobCommands::separateFiles() {
    m_status.showMessage(statusText::separating());
    velkar::separateFiles(m_job);
    m_console.refreshFileBox();
    m_console.goToFile(0);
    m_status.showMessage(QString());
}

} // namespace velkar
