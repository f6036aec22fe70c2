#pragma once

#include "core/ProgramPaths.h"
#include "sorting/BackgroundRun.h"
#include "sorting/RunJournal.h"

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
