#include "app/DataFileOpening.h"

#include "app/MainMenus.h"
#include "app/SortingConsole.h"
#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "core/StatusSink.h"
#include "core/StatusTexts.h"
#include "util/AsyncTask.h"
#include "util/PathRules.h"

#include <QFileInfo>
#include <QLocale>
#include <QTimer>

#include <atomic>
#include <climits>
#include <exception>

namespace velkar {

namespace {

// How often the message panel shows how far the check of a data file's files
// has come; the first showing comes only when the check lasts that long.
constexpr int ProgressIntervalMs = 200;

// What the window shares with the worker that reads a data file: the request
// to stop, and how far the check of the listed files has come.
struct LoadState {
    std::atomic<bool> stop{false};
    std::atomic<qint64> checked{0};
    std::atomic<qint64> listed{0};
};

} // namespace

// A data file read on a worker: which one (empty when a start had none to
// read) and what was found, or why it could not be read.
struct DataFileOpening::Outcome {
    QString path;
    DataFileRead read;
    std::exception_ptr failure;
};

struct DataFileOpening::Load {
    CommandGuard::Hold hold;
    std::shared_ptr<LoadState> state = std::make_shared<LoadState>();
    // The worker's result is handed to this object: it goes with the load.
    QObject receiver;
    QTimer progress;
    bool progressShown = false;
    std::function<void()> done; // called once the load has ended, whichever way
};

DataFileOpening::DataFileOpening(Window window, SortingConsole& console, MainMenus& menus)
    : m_job(window.job), m_paths(window.paths), m_status(window.status), m_guard(window.guard),
      m_errorReport(std::move(window.errorReport)), m_updateTitle(std::move(window.updateTitle)),
      m_showNotice(std::move(window.showNotice)),
      m_takeDestinations(std::move(window.takeDestinations)),
      m_proposeSaveName(std::move(window.proposeSaveName)),
      m_openingChanged(std::move(window.openingChanged)), m_jobTaken(std::move(window.jobTaken)),
      m_console(console), m_menus(menus) {}

// A worker reading a data file shares nothing with the window but its state:
// it is told to stop and left to end on its own, which a file check hanging
// on a lost network share may take long to do.
DataFileOpening::~DataFileOpening() {
    if (m_load)
        m_load->state->stop.store(true);
}

void DataFileOpening::openAtStart(const QStringList& arguments, std::function<void()> done) {
    const QString defaultData = m_paths.defaultDataFile();
    const QString argument =
        !arguments.isEmpty() && upperExtension(arguments.constFirst()) == QStringLiteral(".KVX")
            ? arguments.constFirst()
            : QString();
    // Whether the default data file is there is the worker's to find out.
    start([defaultData,
           argument] { return QFileInfo(defaultData).isFile() ? defaultData : argument; },
          defaultData, std::move(done));
}

void DataFileOpening::open(const QString& path) {
    start([path] { return path; }, QString(), {});
}

void DataFileOpening::start(std::function<QString()> choosePath, const QString& startupDefault,
                            std::function<void()> done) {
    // A load under way is the older request: the newer one wins.
    cancel();
    m_load = std::make_unique<Load>();
    m_load->hold = m_guard.hold();
    m_load->done = std::move(done);
    m_openingChanged();
    const std::shared_ptr<LoadState> state = m_load->state;
    // Said only once the reading lasts more than a moment, and then with
    // the count of a large job's files checked so far.
    m_load->progress.setInterval(ProgressIntervalMs);
    connect(&m_load->progress, &QTimer::timeout, this, [this, state] {
        const qint64 listed = state->listed.load();
        m_status.showMessage(listed > 0 ? progressText(state->checked.load(), listed)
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
        Outcome outcome;
        try {
            outcome.path = choosePath();
            if (!outcome.path.isEmpty())
                outcome.read = readDataFile(outcome.path, paths, settings, options, control);
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        return outcome;
    };
    runThenCallback(&m_load->receiver, work, [this, startupDefault](AsyncResult<Outcome> result) {
        finish(result.value, startupDefault);
    });
}

std::unique_ptr<DataFileOpening::Load> DataFileOpening::end() {
    std::unique_ptr<Load> load = std::move(m_load);
    m_openingChanged();
    if (load->progressShown)
        m_status.showMessage(QString());
    return load;
}

void DataFileOpening::finish(Outcome& outcome, const QString& startupDefault) {
    // The guard is free once the job has taken the file, also when taking it
    // fails.
    const std::unique_ptr<Load> load = end();
    m_errorReport.guard([&] {
        if (outcome.failure)
            std::rethrow_exception(outcome.failure);
        if (!outcome.path.isEmpty() && !outcome.read.stopped)
            take(std::move(outcome.read));
    });
    // A start that found the default data file saves there and offers
    // AutoSave for it, also when it could not be read.
    if (!startupDefault.isEmpty() && outcome.path == startupDefault) {
        m_proposeSaveName(outcome.path);
        m_job.setAutoSaveEnabled(true);
        m_menus.updateAutoSaveItem();
    }
    m_console.showPosition();
    if (load->done)
        load->done();
}

void DataFileOpening::cancel() {
    if (!m_load)
        return;
    // The job has not been touched yet: dropping the load leaves it as it
    // was, and the worker's result goes nowhere.
    m_load->state->stop.store(true);
    const std::unique_ptr<Load> load = end();
    if (load->done)
        load->done();
}

void DataFileOpening::take(DataFileRead read) {
    const QString path = read.path;
    const DataLoadResult result = applyDataFile(m_job, std::move(read));
    // What the job holds now is what its data file holds.
    m_job.markAssignmentsSaved();
    m_updateTitle(path);
    if (result.destinationsReplaced)
        m_takeDestinations();
    if (m_jobTaken)
        m_jobTaken();
    m_console.refreshFileBox();
    if (result.position >= 0)
        m_console.goToFile(m_job.currentIndex());
    else
        m_console.refreshCurrentFile();
    m_proposeSaveName(path);
    m_menus.updateAutoSaveItem();
    if (result.droppedFiles > 0)
        m_showNotice(statusText::missingFilesDropped(result.droppedFiles));
    else
        m_status.showMessage(QString());
}

QString DataFileOpening::progressText(qint64 checked, qint64 listed) {
    return tr("%1 (%2 / %Ln ﾌｧｲﾙ)", nullptr, int(qMin<qint64>(listed, INT_MAX)))
        .arg(statusText::readingData(), QLocale().toString(checked));
}

} // namespace velkar
