#include "sorting/UndoRun.h"

#include "core/JobModel.h"
#include "core/StatusSink.h"
#include "core/StatusTexts.h"
#include "sorting/MoveCopyRun.h"
#include "sorting/ReturnedEntries.h"
#include "sorting/Trash.h"
#include "util/Errors.h"
#include "util/PathRules.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <vector>

namespace velkar {

UndoRun::UndoRun(JobModel& job, const ProgramPaths& paths, StatusSink& status, FileOps& ops,
                 SaveCallback saveDataFile, PositionCallback goToFile)
    : JournaledRun(job, paths, status, ops, std::move(saveDataFile), std::move(goToFile)) {}

UndoRun::~UndoRun() = default;

bool UndoRun::isAvailable(const ProgramPaths& paths) {
    // The whole journal, as the undo reads it: its end alone can claim files
    // whose lines are gone (a journal cut short by another program while the
    // run wrote it), and an undo offered would then find nothing to take.
    try {
        const std::optional<Journal> journal = readJournal(paths.logFile(runJournalName()));
        return journal && journal->undoable() > 0;
    } catch (const Error&) {
        return false;
    }
}

RunResult UndoRun::run() {
    prepare();
    work();
    return finish();
}

UndoPlan UndoRun::plan(const ProgramPaths& paths, const FileOps& ops, const QString& dataFile) {
    const QString runPath = paths.logFile(runJournalName());
    const std::optional<Journal> journal =
        ops.exists(runPath) ? readJournal(runPath) : std::optional<Journal>();
    UndoPlan plan;
    if (journal && journal->undoable() > 0) {
        std::vector<bool> returned(size_t(journal->done.size()), false);
        for (const int n : journal->returned)
            returned[size_t(n)] = true;
        plan.pending.reserve(journal->undoable());
        for (qsizetype n = journal->done.size() - 1; n >= 0; --n) {
            if (!returned[size_t(n)])
                plan.pending.append({int(n), journal->done.at(n)});
        }
    }
    if (plan.pending.isEmpty())
        throw Error(QCoreApplication::translate("velkar::UndoRun", "元に戻せる処理がありません"));
    plan.move = journal->kind == RunKind::Move;
    // The undo's own token, in its journal and in the names of the
    // temporary copies it makes, as a run's.
    plan.token = newRunToken();
    plan.journal = std::make_unique<JournalWriter>(
        paths.logFile(undoJournalName()), plan.move ? RunKind::UndoMove : RunKind::UndoCopy,
        dataFile, plan.token);
    return plan;
}

void UndoRun::prepare(UndoPlan plan) {
    m_move = plan.move;
    m_pending = std::move(plan.pending);
    adoptJournal(std::move(plan.journal), plan.token);
    m_status.showMessage(statusText::undoing());
}

void UndoRun::prepare() {
    prepare(plan(m_paths, m_ops, m_job.dataFileName()));
}

void UndoRun::work() {
    const MadeFilesRecorder recorder(*this);
    RunProgress progress;
    progress.filesTotal = int(m_pending.size());
    for (const Pending& pending : std::as_const(m_pending)) {
        if (m_stopped || stopRequested()) {
            m_stopped = true;
            break;
        }
        progress.currentFile = pending.entry.target;
        reportProgress(progress);
        if (!undoOne(pending))
            break;
        ++progress.filesDone;
        reportProgress(progress);
    }
    progress.currentFile.clear();
    reportProgress(progress);
}

bool UndoRun::undoOne(const Pending& pending) {
    const JournalEntry& entry = pending.entry;
    // Where the run put the file, and where it is to go back to.
    JournalEntry step{entry.index, entry.target, entry.source, entry.folder};
    if (!m_move) {
        // A copy edited since, or whose original has gone, is not ours to
        // delete.
        if (!sameContent(step.source, step.target)) {
            ++(m_ops.exists(step.source) && m_ops.exists(step.target) ? m_changedCopies : m_failed);
            return true;
        }
        if (!store([&] { m_journal->begin(step); }))
            return false;
        if (!m_ops.remove(step.source).ok()) {
            ++m_failed;
            return true;
        }
        m_journal->done();
    } else {
        switch (transfer(true, step, true)) {
        case Step::Done:
            // Back from the trash: its info file would now describe a file
            // that is not there.
            if (isTrashAssignment(step.folder))
                Trash::release(Trash::entryOfFile(step.source));
            break;
        case Step::Failed:
        case Step::Clash:
            ++m_failed;
            return true;
        case Step::Stopped:
            return false;
        }
    }
    m_returned.append(step);
    m_returnedNumbers.append(pending.number);
    return true;
}

RunResult UndoRun::updateJob() {
    RunResult result = resultSoFar();
    result.processed = int(m_returned.size());
    result.changedCopies = m_changedCopies;

    // Back into the job at their old places, the first first, so that an
    // unchanged job is exactly as it was before the run; a picture with the
    // companions that came back with it.
    const QList<ReturnedEntry> returned = sortedByIndex(entriesReturnedByUndo(m_returned));
    const QList<JobEntry> staying = m_job.entries();
    const QString current = m_job.currentFile();
    QList<JobEntry> entries;
    entries.reserve(staying.size() + returned.size());
    for (const Placement& placement : placeReturnedEntries(staying, returned))
        entries.append(placedEntry(placement, staying, returned));
    int position = -1;
    for (qsizetype i = 0; i < entries.size() && !current.isEmpty(); ++i) {
        if (entries.at(i).file == current) {
            position = int(i);
            break;
        }
    }
    if (position < 0 && !returned.isEmpty())
        position = qMin(returned.first().index, int(entries.size()) - 1);
    if (!returned.isEmpty())
        m_job.setEntries(std::move(entries), position);
    result.kind = m_move ? RunKind::UndoMove : RunKind::UndoCopy;
    result.done = m_returned;
    result.nextIndex = position;
    return result;
}

void UndoRun::writeRecords(RunResult& result) {
    writeLog(m_paths.logFile(undoLogName()), doneLogLines(m_returned), result.errors);
    if (!m_returned.isEmpty())
        saveJob(result.errors);
    // Only what was taken back is marked; what is left, the next undo can
    // still take.
    const int left = int(m_pending.size() - m_returnedNumbers.size());
    bool marked = true;
    if (!m_returnedNumbers.isEmpty()) {
        try {
            markJournalUndone(m_paths.logFile(runJournalName()), m_returnedNumbers, left);
        } catch (const Error& e) {
            result.errors << e.message();
            marked = false;
        }
    }
    endJournal(int(m_returned.size()), result.errors);
    // What the plan read of the run's journal, less what was taken back now.
    if (marked && !m_journalFailed)
        result.undoable = left;
}

void UndoRun::showOutcome(RunResult& result) {
    const auto panel = qScopeGuard([this] {
        m_status.showMessage(m_changedCopies + m_failed > 0
                                 ? statusText::undoIncomplete(m_changedCopies, m_failed)
                                 : QString());
    });
    goToFile(result.nextIndex, result.errors);
}

} // namespace velkar
