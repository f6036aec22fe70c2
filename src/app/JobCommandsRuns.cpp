#include "app/JobCommands.h"

// The move, copy and undo runs of JobCommands: each prepared, worked through
// on a worker under the progress dialog, and ended on one path.

#include "app/MainMenus.h"
#include "app/RunProgressDialog.h"
#include "app/RunSummary.h"
#include "app/RunThumbnails.h"
#include "app/SortingConsole.h"
#include "core/JobModel.h"
#include "core/StatusSink.h"
#include "core/StatusTexts.h"
#include "sorting/MoveCopyRun.h"
#include "sorting/UndoRun.h"
#include "util/AsyncTask.h"
#include "util/Errors.h"

#include <QAction>
#include <QScopeGuard>

#include <optional>

namespace velkar {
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
                showRunSummary(*result);
            });
            if (result)
                startThumbnailsAfterRun(*result);
            updateUndoItem(result ? result->undoable : std::nullopt);
            // Reported once the window takes commands again.
            if (result)
                m_errorReport.guard([&] { result->raiseErrors(); });
        });
}

void JobCommands::showRunSummary(const RunResult& result) {
    // After what the run itself had to say (files it could not process),
    // and past the decoding of the picture shown next: the summary stays
    // until the next action writes the panel.
    const QString said = m_status.panelText(StatusSink::Panel::Message);
    const QString summary = RunSummary::text(result, m_menus.action(QStringLiteral("actionUndo"))
                                                         ->shortcut()
                                                         .toString(QKeySequence::NativeText));
    m_showNotice(said.isEmpty() ? summary : summary + QStringLiteral("  ") + said);
    // A run that wrote the job's data file leaves nothing unsaved.
    if (!m_job.dataFileName().isEmpty() && result.errors.isEmpty())
        m_job.markAssignmentsSaved();
}

void JobCommands::showPositionAfterRun(int index) {
    // The picture panel may name a file the run took out of the job; the
    // picture shown next names its own once it is there.
    m_status.setPanelText(StatusSink::Panel::Picture, QString());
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

} // namespace velkar
