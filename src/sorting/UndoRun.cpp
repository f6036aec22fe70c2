#include "sorting/UndoRun.h"

#include "core/JobModel.h"
#include "core/StatusSink.h"
#include "core/StatusTexts.h"
#include "sorting/MoveCopyRun.h"
#include "util/Errors.h"
#include "util/PathRules.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <exception>

namespace velkar {

void UndoResult::raiseErrors() const {
    if (!errors.isEmpty())
        throw Error(errors.join(QLatin1Char('\n')));
}

UndoRun::UndoRun(JobModel& job, const ProgramPaths& paths, StatusSink& status,
                 SaveCallback saveDataFile, PositionCallback goToFile)
    : m_job(job), m_paths(paths), m_status(status), m_saveDataFile(std::move(saveDataFile)),
      m_goToFile(std::move(goToFile)) {}

UndoRun::~UndoRun() = default;

namespace {

// The last run's journal when that run can be undone: it ended, did
// something, and has not been undone. Throws IOError when it cannot be read.
std::optional<Journal> undoableRun(const ProgramPaths& paths) {
    std::optional<Journal> journal = readJournal(paths.logFile(runJournalName()));
    if (journal && !journal->isUndo() && journal->ended && !journal->undone &&
        !journal->done.isEmpty())
        return journal;
    return std::nullopt;
}

} // namespace

bool UndoRun::isAvailable(const ProgramPaths& paths) {
    try {
        return undoableRun(paths).has_value();
    } catch (const Error&) {
        return false;
    }
}

UndoResult UndoRun::run() {
    prepare();
    work();
    return finish();
}

void UndoRun::prepare() {
    const std::optional<Journal> journal = undoableRun(m_paths);
    if (!journal)
        throw Error(QCoreApplication::translate("velkar::UndoRun", "元に戻せる処理がありません"));
    m_move = journal->kind == RunKind::Move;
    m_entries = journal->done;
    std::reverse(m_entries.begin(), m_entries.end());
    m_journal = std::make_unique<JournalWriter>(m_paths.logFile(undoJournalName()),
                                                m_move ? RunKind::UndoMove : RunKind::UndoCopy,
                                                m_job.dataFileName());
    m_status.showMessage(statusText::undoing());
}

void UndoRun::work() {
    RunProgress progress;
    progress.filesTotal = int(m_entries.size());
    for (const JournalEntry& entry : std::as_const(m_entries)) {
        if (m_stopped || stopRequested()) {
            m_stopped = true;
            break;
        }
        progress.currentFile = entry.target;
        reportProgress(progress);
        if (!undoOne(entry))
            break;
        ++progress.filesDone;
        reportProgress(progress);
    }
    progress.currentFile.clear();
    reportProgress(progress);
}

bool UndoRun::undoOne(const JournalEntry& entry) {
    FileOps& ops = *m_ops;
    // Where the run put the file, and where it is to go back to.
    JournalEntry step{entry.index, entry.target, entry.source, entry.folder};
    if (!m_move) {
        // A copy edited since, or whose original has gone, is not ours to
        // delete.
        if (!sameContent(step.source, step.target)) {
            ++(ops.exists(step.source) && ops.exists(step.target) ? m_changedCopies : m_failed);
            return true;
        }
        if (!storeInJournal([&] { m_journal->begin(step); }, m_errors, m_stopped))
            return false;
        if (!ops.remove(step.source).ok()) {
            ++m_failed;
            return true;
        }
        m_journal->done();
        m_returned.append(step);
        return true;
    }

    if (!storeInJournal([&] { m_journal->begin(step); }, m_errors, m_stopped))
        return false;
    FileResult done = ops.moveNoReplace(step.source, step.target);
    if (!done.ok() && (done.error() == EEXIST || ops.exists(step.target))) {
        step.target = makeUniqueName(fileNamePart(entry.source), directoryPart(entry.source), ops);
        if (step.target.isEmpty()) {
            ++m_failed;
            return true;
        }
        if (!storeInJournal([&] { m_journal->begin(step); }, m_errors, m_stopped))
            return false;
        done = ops.moveNoReplace(step.source, step.target);
    }
    if (!done.ok()) {
        ++m_failed;
        return true;
    }
    m_journal->done();
    m_returned.append(step);
    return true;
}

UndoResult UndoRun::finish() {
    const auto panel = qScopeGuard([this] {
        m_status.showMessage(m_changedCopies + m_failed > 0
                                 ? statusText::undoIncomplete(m_changedCopies, m_failed)
                                 : QString());
    });
    UndoResult result;
    result.undone = int(m_returned.size());
    result.changedCopies = m_changedCopies;
    result.failed = m_failed;
    result.stopped = m_stopped || stopRequested();
    result.errors = m_errors;

    // Back into the job at their old places, the first first, so that an
    // unchanged job is exactly as it was before the run.
    QList<JournalEntry> returned = m_returned;
    std::stable_sort(returned.begin(), returned.end(),
                     [](const auto& a, const auto& b) { return a.index < b.index; });
    QStringList files = m_job.files();
    QStringList assignments = m_job.assignments();
    const QString current = m_job.currentFile();
    for (const JournalEntry& entry : std::as_const(returned)) {
        const qsizetype at = qMin(qsizetype(entry.index), files.size());
        files.insert(at, entry.target);
        assignments.insert(at, entry.folder);
    }
    int position = current.isEmpty() ? -1 : int(files.indexOf(current));
    if (position < 0 && !returned.isEmpty())
        position = qMin(returned.first().index, int(files.size()) - 1);
    m_job.setFiles(files, assignments, position);

    writeLog(m_paths.logFile(undoLogName()), doneLogLines(m_returned), result.errors);
    const QString dataFile = m_job.dataFileName();
    if (!dataFile.isEmpty()) {
        try {
            if (!m_saveDataFile)
                throw Error(QStringLiteral("No data file writer given for %1").arg(dataFile));
            m_saveDataFile(dataFile);
        } catch (const std::exception&) {
            result.errors << errorText(std::current_exception());
        }
    }
    // Only the last run can be undone, and only once; an undo cut short by
    // Stop has used it up too, and the files it did not reach stay where
    // the run put them.
    try {
        markJournalUndone(m_paths.logFile(runJournalName()));
    } catch (const Error& e) {
        result.errors << e.message();
    }
    try {
        m_journal->end();
    } catch (const IOError& e) {
        result.errors << e.message();
    }
    m_journal.reset();

    try {
        if (m_goToFile)
            m_goToFile(position);
    } catch (const std::exception&) {
        result.errors << errorText(std::current_exception());
    }
    return result;
}

} // namespace velkar
