#include "sorting/JournaledRun.h"

#include "core/JobModel.h"
#include "sorting/FileOps.h"
#include "sorting/MoveCopyRun.h"
#include "util/Errors.h"
#include "util/PathRules.h"

#include <cerrno>
#include <exception>

namespace velkar {

JournaledRun::JournaledRun(JobModel& job, const ProgramPaths& paths, StatusSink& status,
                           FileOps& ops, SaveCallback saveDataFile, PositionCallback goToFile)
    : m_job(job), m_paths(paths), m_status(status), m_ops(ops),
      m_saveDataFile(std::move(saveDataFile)), m_goToFile(std::move(goToFile)),
      m_token(newRunToken()) {}

void JournaledRun::startJournal(const QString& path, RunKind kind) {
    m_journal = std::make_unique<JournalWriter>(path, kind, m_job.dataFileName(), m_token);
}

void JournaledRun::adoptJournal(std::unique_ptr<JournalWriter> journal, const QString& token) {
    m_journal = std::move(journal);
    m_token = token;
}

JournaledRun::~JournaledRun() = default;

JournaledRun::Step JournaledRun::transfer(bool move, JournalEntry& entry, bool rename) {
    const auto operate = [&] {
        return move ? m_ops.moveNoReplace(entry.source, entry.target)
                    : m_ops.copyNoReplace(entry.source, entry.target);
    };
    if (!store([&] { m_journal->begin(entry); }))
        return Step::Stopped;
    // The operation itself is the check whether the name is free: it
    // refuses to replace anything, atomically, so there is no moment
    // between a check and the operation in which another file could slip
    // in. It also saves a look-up per file. When the operation fails for
    // another reason, a file at the target still counts as a clash, as it
    // would have before the operation.
    FileResult done = operate();
    if (!done.ok() && !m_stopped && (done.error() == EEXIST || m_ops.exists(entry.target))) {
        entry.target =
            rename ? makeUniqueName(fileNamePart(entry.target), directoryPart(entry.target), m_ops)
                   : QString();
        if (entry.target.isEmpty())
            return Step::Clash;
        if (!store([&] { m_journal->begin(entry); }))
            return Step::Stopped;
        done = operate();
    }
    if (m_stopped)
        return Step::Stopped; // the file made could not be recorded: it is not there
    if (!done.ok())
        return Step::Failed;
    m_journal->done();
    return Step::Done;
}

JournaledRun::MadeFilesRecorder::MadeFilesRecorder(JournaledRun& run) : m_ops(run.m_ops) {
    m_ops.setTemporaryToken(run.m_token);
    m_ops.setTargetMaking([&run](const FileIdentity& made) {
        return run.store([&] { run.m_journal->made(made); }) ? 0 : EIO;
    });
}

JournaledRun::MadeFilesRecorder::~MadeFilesRecorder() {
    m_ops.setTargetMaking({});
    m_ops.setTemporaryToken(QString());
}

RunResult JournaledRun::resultSoFar() const {
    RunResult result;
    result.failed = m_failed;
    result.stopped = m_stopped || stopRequested();
    result.errors = m_errors;
    return result;
}

RunResult JournaledRun::finish() {
    RunResult result = updateJob();
    writeRecords(result);
    showOutcome(result);
    return result;
}

void JournaledRun::saveJob(QStringList& errors) {
    const QString dataFile = m_job.dataFileName();
    if (dataFile.isEmpty())
        return;
    try {
        if (!m_saveDataFile)
            throw Error(QStringLiteral("No data file writer given for %1").arg(dataFile));
        m_saveDataFile(dataFile);
    } catch (const std::exception&) {
        errors << errorText(std::current_exception());
    }
}

void JournaledRun::endJournal(int doneCount, QStringList& errors) {
    if (!m_journal)
        return;
    try {
        m_journal->end(doneCount);
    } catch (const IOError& e) {
        errors << e.message();
        m_journalFailed = true;
    }
    m_journal.reset();
}

void JournaledRun::goToFile(int index, QStringList& errors) {
    try {
        if (m_goToFile)
            m_goToFile(index);
        else if (index >= 0)
            m_job.setCurrentIndex(index);
    } catch (const std::exception&) {
        errors << errorText(std::current_exception());
    }
}

} // namespace velkar
