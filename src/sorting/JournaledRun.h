#pragma once

#include "core/ProgramPaths.h"
#include "sorting/BackgroundRun.h"
#include "sorting/RunJournal.h"
#include "sorting/RunResult.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace velkar {

class FileOps;
class JobModel;
class StatusSink;

// What move, copy and undo runs share: the job and the window's callbacks,
// the file layer, the journal, and the journaled no-replace operation with
// its one-letter rename.
class JournaledRun : public BackgroundRun {
public:
    using SaveCallback = std::function<void(const QString& path)>;
    using PositionCallback = std::function<void(int index)>;

    ~JournaledRun() override;
    JournaledRun(const JournaledRun&) = delete;
    JournaledRun& operator=(const JournaledRun&) = delete;

    // After work(), every run ends in three steps, whatever its kind, so
    // that the disk is written on a worker. updateJob(), on the window
    // thread, brings the job up to date. writeRecords(), on a worker, writes
    // the logs, saves the data file and ends the journal; it reads the job
    // but does not change it, and the job must not change meanwhile (the
    // window's guard keeps commands out). showOutcome(), on the window
    // thread, goes to the file the window shows next and leaves the message
    // panel's last word.
    virtual RunResult updateJob() = 0;
    virtual void writeRecords(RunResult& result) = 0;
    virtual void showOutcome(RunResult& result) = 0;
    // The three in a row, on the calling thread.
    RunResult finish();

protected:
    // saveDataFile writes the job to the data file at path (throwing on
    // failure); goToFile is the window's position step.
    JournaledRun(JobModel& job, const ProgramPaths& paths, StatusSink& status, FileOps& ops,
                 SaveCallback saveDataFile, PositionCallback goToFile);

    enum class Step {
        Done,    // entry.target holds the file now
        Failed,  // the operation failed; the file is where it was
        Clash,   // the name was taken and no new one allowed or found
        Stopped, // the journal could not be written: the run stops
    };
    // Moves or copies entry.source to entry.target without replacing
    // anything, with its lines in the journal. When the name is taken and
    // rename is set, the one-letter new name in the same folder is used,
    // and entry.target changed to it.
    Step transfer(bool move, JournalEntry& entry, bool rename);
    // Runs a write to the journal; see storeInJournal.
    bool store(const std::function<void()>& write) {
        const bool stored = storeInJournal(write, m_errors, m_stopped);
        m_journalFailed = m_journalFailed || !stored;
        return stored;
    }

    // Creates the run's journal at path, with the job's data file and the
    // run's token. Throws IOError.
    void startJournal(const QString& path, RunKind kind);
    // Takes over a journal begun elsewhere (on a worker) with token as its
    // "K", which becomes the run's token.
    void adoptJournal(std::unique_ptr<JournalWriter> journal, const QString& token);

    // While one lives, the file layer tells the journal of each file it
    // makes, before the file takes its target's name, and names its
    // temporary copies with the run's token.
    class MadeFilesRecorder {
    public:
        explicit MadeFilesRecorder(JournaledRun& run);
        ~MadeFilesRecorder();
        MadeFilesRecorder(const MadeFilesRecorder&) = delete;
        MadeFilesRecorder& operator=(const MadeFilesRecorder&) = delete;

    private:
        FileOps& m_ops;
    };

    // The result as far as every run knows it: what failed, whether it
    // stopped, the errors met on the way.
    RunResult resultSoFar() const;

    // The end of a run: saves the job to its data file, if it has one, and
    // ends the journal with the number of files done (both on the worker);
    // goes to index (on the window thread). Failures join errors.
    void saveJob(QStringList& errors);
    void endJournal(int doneCount, QStringList& errors);
    void goToFile(int index, QStringList& errors);

    JobModel& m_job;
    ProgramPaths m_paths;
    StatusSink& m_status;
    FileOps& m_ops;
    SaveCallback m_saveDataFile;
    PositionCallback m_goToFile;
    std::unique_ptr<JournalWriter> m_journal;
    // Random, one per run: in the journal and in the names of the run's
    // temporary copies, so that recovery removes only the run's own.
    QString m_token;
    int m_failed = 0;
    bool m_stopped = false;
    // A line or the end of the journal could not be written: what it holds
    // is not what the run did.
    bool m_journalFailed = false;
    QStringList m_errors;
};

} // namespace velkar
