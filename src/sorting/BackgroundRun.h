#pragma once

// A run over many files (move, copy, undo) in three steps: prepare() on the
// window thread takes what it needs from the job, work() goes through the
// files on a worker thread and touches neither the job nor any widget, and
// finish() brings the job up to date on the window thread again. While
// work() runs, requestStop() (from any thread) makes it stop after the file
// at hand, and it reports its progress through the callback, on its own
// thread.

#include "core/ProgramPaths.h"
#include "sorting/RunJournal.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>

namespace velkar {

class FileOps;
class JobModel;
class StatusSink;

struct RunProgress {
    int filesDone = 0;
    int filesTotal = 0;
    QString currentFile;   // the path being worked on; "" once all are through
    qint64 bytesDone = 0;  // copies only: bytes written so far, of
    qint64 bytesTotal = 0; // the total size of the files to copy (0 otherwise)
};

class BackgroundRun {
public:
    using ProgressCallback = std::function<void(const RunProgress&)>;

    virtual ~BackgroundRun() = default;

    // Goes through the files; see above.
    virtual void work() = 0;
    // Whether the run counts bytes (a copy), for a progress display.
    virtual bool countsBytes() const { return false; }

    void requestStop() { m_stop.store(true, std::memory_order_relaxed); }
    void setProgressCallback(ProgressCallback callback) { m_progress = std::move(callback); }

protected:
    // Runs a write to the run's journal. When it fails, its error joins
    // errors and stopped is set: without its journal a run killed from then
    // on could not be completed at the next start, so it stops before its
    // next file. Returns whether the write was made.
    static bool storeInJournal(const std::function<void()>& write, QStringList& errors,
                               bool& stopped);

    bool stopRequested() const { return m_stop.load(std::memory_order_relaxed); }
    void reportProgress(const RunProgress& progress) const {
        if (m_progress)
            m_progress(progress);
    }

private:
    std::atomic<bool> m_stop{false};
    ProgressCallback m_progress;
};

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
        return storeInJournal(write, m_errors, m_stopped);
    }

    // While one lives, the file layer tells the journal of each file it
    // makes, before the file takes its target's name.
    class MadeFilesRecorder {
    public:
        explicit MadeFilesRecorder(JournaledRun& run);
        ~MadeFilesRecorder();
        MadeFilesRecorder(const MadeFilesRecorder&) = delete;
        MadeFilesRecorder& operator=(const MadeFilesRecorder&) = delete;

    private:
        FileOps& m_ops;
    };

    // The end of a run, on the window thread: saves the job to its data
    // file, if it has one; ends the journal with the number of files done;
    // goes to index. Failures join errors.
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
    int m_failed = 0;
    bool m_stopped = false;
    QStringList m_errors;
};

} // namespace velkar
