#pragma once

// Undo of the last move or copy run, from its journal. Every file of a move
// goes back where it came from; every copy of a copy run that still holds
// exactly its source's bytes is deleted, and one changed since is kept.
// Nothing is replaced: a name taken meanwhile at the old place gets the
// one-letter rename of a run (makeUniqueName). The files taken back return
// to the job with their assignments, each at its old place, and the job is
// saved when it has a data file. "UNDO.TXT" lists them as "MOVED.TXT" does
// (where the file was, where it is now). The undo keeps a journal of its
// own, completed at the next start when it is cut short; once it ends, the
// run is marked undone and cannot be undone again.
//
// Steps as for MoveCopyRun: prepare() and finish() on the window thread,
// work() on a worker.

#include "core/ProgramPaths.h"
#include "sorting/BackgroundRun.h"
#include "sorting/FileOps.h"
#include "sorting/RunJournal.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace velkar {

class JobModel;
class StatusSink;

struct UndoResult {
    int undone = 0;        // files taken back
    int changedCopies = 0; // copies kept because they were changed
    int failed = 0;        // files that could not be taken back
    bool stopped = false;
    QStringList errors; // what could not be written (log, journals, data file)

    // Throws Error with all error texts, one per line, when there are any.
    void raiseErrors() const;
};

class UndoRun : public BackgroundRun {
public:
    using SaveCallback = std::function<void(const QString& path)>;
    using PositionCallback = std::function<void(int index)>;

    UndoRun(JobModel& job, const ProgramPaths& paths, StatusSink& status, SaveCallback saveDataFile,
            PositionCallback goToFile = {});
    ~UndoRun() override;
    UndoRun(const UndoRun&) = delete;
    UndoRun& operator=(const UndoRun&) = delete;

    // Whether the last run can be undone: its journal ended, it did
    // something, and it has not been undone.
    static bool isAvailable(const ProgramPaths& paths);

    void setFileOps(FileOps* ops) { m_ops = ops ? ops : &m_system; }

    // Reads the run's journal and starts the undo's own; throws Error, with
    // nothing done, when there is nothing to undo or a journal fails.
    void prepare();
    void work() override;
    UndoResult finish();

    UndoResult run();

private:
    bool undoOne(const JournalEntry& entry);

    JobModel& m_job;
    ProgramPaths m_paths;
    StatusSink& m_status;
    SaveCallback m_saveDataFile;
    PositionCallback m_goToFile;
    SystemFileOps m_system;
    FileOps* m_ops = &m_system;

    bool m_move = true;
    QList<JournalEntry> m_entries; // the run's done files, last first
    std::unique_ptr<JournalWriter> m_journal;
    QList<JournalEntry> m_returned; // from where the run put it, to where it is now
    int m_changedCopies = 0;
    int m_failed = 0;
    bool m_stopped = false;
    QStringList m_errors;
};

} // namespace velkar
