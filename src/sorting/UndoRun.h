#pragma once

// Undo of the last move or copy run, from its journal. Every file of a move
// goes back where it came from; every copy of a copy run that still holds
// exactly its source's bytes is deleted, and one changed since is kept.
// Nothing is replaced: a name taken meanwhile at the old place gets the
// one-letter rename of a run (makeUniqueName). The files taken back return
// to the job with their assignments, each at its old place, and the job is
// saved when it has a data file. "UNDO.TXT" lists them as "MOVED.TXT" does
// (where the file was, where it is now). The undo keeps a journal of its
// own, completed at the next start when it is cut short. When it ends, the
// files it took back are marked in the run's journal, one line each, and
// only those: a file it could not take back (its folder renamed, a full
// disk, a Stop before it was reached) can be taken by the next undo, and an
// undo that took nothing back leaves the run as it was.
//
// Steps as for MoveCopyRun: prepare(), updateJob() and showOutcome() on the
// window thread, work() and writeRecords() on a worker; before them, plan() reads the run's journal
// and begins the undo's own, on a worker too, as it touches the disk and not the job.

#include "core/ProgramPaths.h"
#include "sorting/FileOps.h"
#include "sorting/JournaledRun.h"
#include "sorting/RunJournal.h"
#include "sorting/RunResult.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace velkar {

class JobModel;
class StatusSink;

// The name the result had before every run shared one.
using UndoResult = RunResult;

// What an undo takes back, read from the run's journal, with the undo's own
// journal begun: the disk's part of preparing an undo.
struct UndoPlan {
    struct Pending {
        int number; // in the run's list of done files
        JournalEntry entry;
    };
    bool move = true;
    QList<Pending> pending; // the run's done files not yet taken back, last first
    std::unique_ptr<JournalWriter> journal;
    QString token; // the undo's, in its journal's "K"
};

class UndoRun : public JournaledRun {
public:
    UndoRun(JobModel& job, const ProgramPaths& paths, StatusSink& status, FileOps& ops,
            SaveCallback saveDataFile, PositionCallback goToFile = {});
    ~UndoRun() override;

    // Whether the last run can be undone: its journal ended and lists files
    // it did that no undo has taken back yet, exactly as plan() reads it.
    // Reads the whole journal: not on the window thread.
    static bool isAvailable(const ProgramPaths& paths);

    // Reads the run's journal and begins the undo's own (its head names
    // dataFile, the job's data file); throws Error, with nothing done, when
    // there is nothing to undo or a journal fails. Touches no job: for a
    // worker. ops tells whether there is a journal at all.
    static UndoPlan plan(const ProgramPaths& paths, const FileOps& ops, const QString& dataFile);
    // Takes the plan over, on the window thread.
    void prepare(UndoPlan plan);
    // Both in one, on the calling thread.
    void prepare();
    void work() override;
    RunResult updateJob() override;
    void writeRecords(RunResult& result) override;
    void showOutcome(RunResult& result) override;

    RunResult run();

private:
    using Pending = UndoPlan::Pending;
    bool undoOne(const Pending& pending);

    bool m_move = true;
    QList<Pending> m_pending;       // the run's done files not yet taken back, last first
    QList<JournalEntry> m_returned; // from where the run put it, to where it is now
    QList<int> m_returnedNumbers;
    int m_changedCopies = 0;
};

} // namespace velkar
