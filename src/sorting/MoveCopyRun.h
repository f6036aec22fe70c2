#pragma once

// Move and copy: every file of the job that has a destination goes into its
// destination folder in one pass. A move sends the files assigned to the
// trash to the desktop's trash (Trash), and lists them in "TRASHED.TXT" as
// "MOVED.TXT" lists the others; one that no trash takes stays where it is,
// assigned. A copy leaves them all where they are. Files are visited from
// the last to the first, so removing a processed file never shifts one
// still to come. A
// processed file leaves the job (a copied one too); a file that cannot be
// processed stays with its assignment and is tried again by a later run.
// A name clash is settled by the job's same-name rule (settings.asRename):
// a new name with one more letter or digit (makeUniqueName), or a line in
// "EXISTS.TXT" and the file left alone. At the end exactly the logs of this
// run exist: those with lines replace the old ones whole, the others are
// deleted. Until then the previous run's logs stay.
//
// A file travels with the files that belong to it: its companions (the RAW
// riding along with a JPEG) and the sidecars beside the picture and each
// companion (IMG_0001.xmp or IMG_0001.JPG.xmp, .pp3, .dop, .aae, .thm, any
// letter case). The sidecars are found while the run works, from one
// listing of each source folder. The group goes to the same folder under
// the same no-replace rule, each file with its own journal lines and log
// line; where a name is taken, every file of the group gets the same new
// letter, one that is free for all of them, so that they still pair. The
// others follow only once the picture is through; one of them that fails
// is counted as failed and left where it is, never deleted: a companion
// then stays in the job as an entry of its own, with the assignment, for a
// later run to take.
//
// Each step goes into the run journal (RunJournal) as it happens, so that
// a run killed midway is completed at the next start (RunRecovery) and the
// last run can be undone (UndoRun). A copy run makes its copies durable
// (each copy, then each folder of copies, flushed to disk) before the job
// forgets the files and the journal ends, as a move across file systems
// does for each file before it removes the source.
//
// How the main window runs a move (a copy the same with TransferMode::Copy):
//
//     MoveCopyRun run(job, paths, status, fileOps,
//                     [this](const QString& path) { saveDataFile(path); },
//                     [this](int index) { refillBoxesFromJob(); goToFile(index); });
//     run.prepare(TransferMode::Move);  // throws when the journal cannot be made
//     ... run.work() on a worker thread, with a progress dialog ...
//     RunResult result = run.updateJob();
//     ... run.writeRecords(result) on a worker thread ...
//     run.showOutcome(result);
//     result.raiseErrors();
//
// run() does them all in a row, on one thread, and finish() the last three.
//
// prepare() writes "移動中"/"コピー中" to the message panel; showOutcome()
// clears the panel last, after the position callback, so that nothing the
// data-file save or the picture loading wrote stays there, unless files
// failed: then it says how many. The position callback gets the first
// unassigned file, or -1 when there is none; the file list has changed by
// then, so the window brings its file box up to date in it before it
// selects anything (going to -1 does nothing). Errors that do not stop the
// run (a log, the journal or the data file that cannot be written) come back
// at the end; raiseErrors() hands them to the standard error report.

#include "core/JobEntry.h"
#include "core/ProgramPaths.h"
#include "sorting/ClashNames.h"
#include "sorting/FileOps.h"
#include "sorting/JournaledRun.h"
#include "sorting/RunJournal.h"
#include "sorting/RunLogs.h"
#include "sorting/RunResult.h"
#include "sorting/Trash.h"
#include "sorting/TrashBatch.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace velkar {

class JobModel;
class StatusSink;

enum class TransferMode { Move, Copy };

// In a run's journal the files that travel with an entry (its companions
// and sidecars) follow the entry's own file with the same index. Whether
// done[n], of a move or copy run's done files, is an entry's own file.
bool isEntryFileOfRun(const QList<JournalEntry>& done, qsizetype n);

// An entry that an undo gives back to the job, at its old place.
struct ReturnedEntry {
    int index = -1;
    JobEntry entry;
};
// The entries that the files an undo took back make, from its steps in the
// order the undo took them (the last file of the run first, so an entry's
// own file comes after the files that travel with it): an entry's file
// with its assignment, and its companions as companions again. Sidecars
// are files of their own folder and never entries. A companion whose
// picture did not come back comes back as an entry of its own.
QList<ReturnedEntry> entriesReturnedByUndo(const QList<JournalEntry>& steps);

// Whether the two files hold the same bytes (both readable regular files).
bool sameContent(const QString& a, const QString& b);

// The name the result had before every run shared one.
using MoveCopyResult = RunResult;

class MoveCopyRun : public JournaledRun {
public:
    // ops is the file layer the run works through (the window's). See
    // JournaledRun for the callbacks; without goToFile the run only sets the
    // job's current index.
    MoveCopyRun(JobModel& job, const ProgramPaths& paths, StatusSink& status, FileOps& ops,
                SaveCallback saveDataFile, PositionCallback goToFile = {});
    ~MoveCopyRun() override;

    // Takes the assigned files from the job and starts the journal; throws
    // IOError, with nothing done, when the journal cannot be written.
    void prepare(TransferMode mode);
    void work() override;
    bool countsBytes() const override { return !m_move; }
    RunResult updateJob() override;
    void writeRecords(RunResult& result) override;
    void showOutcome(RunResult& result) override;

    RunResult run(TransferMode mode);

    // Where a move sends the files assigned to the trash; tests place it.
    Trash& trash() { return m_trash; }

private:
    struct Item {
        int index;
        QString source;
        QString folder;
        QStringList companions;
        // Found before the first file goes (see findFollowers()).
        QStringList followers; // the companions and sidecars that go along
        QString target;        // of a file that goes alone, to its folder
    };
    // The sidecar files of one source folder, by the key they are found
    // under (see sidecarKeys()).
    using SidecarIndex = QHash<QString, QStringList>;

    // One entry with its companions and sidecars; false when the journal
    // could not be written.
    bool transferOne(Item& item);
    bool transferGroup(const Item& item, const QStringList& followers);
    // Sends one file to the trash; Step::Failed when no trash takes it.
    Step trashFile(int index, const QString& source, const QString& folder);
    bool trashOne(const Item& item, const QStringList& followers);
    // The companions and the sidecars of an entry, the companions first.
    QStringList followersOf(const Item& item);
    // Fills in every item's followers, and the target of each file that
    // goes alone to a folder.
    void findFollowers();
    const SidecarIndex& sidecarsIn(const QString& folder);
    // A follower that stays behind while its picture went.
    void followerLeft(const Item& item, const QString& follower);
    void fileThrough(bool counted);
    // Flushes each copy, then each folder of copies, to disk; a file whose
    // copy could not be made durable stays in the job.
    void makeCopiesDurable();
    // Records a batch of claims in the trash in the journal.
    bool noteClaims(const QList<TrashEntry>& claims);

    bool m_move = true;
    bool m_asRename = true;
    QList<Item> m_items; // assigned files, last first
    int m_trashLeft = 0;
    int m_trashed = 0;
    Trash m_trash;
    TrashBatch m_trashBatch; // claims in m_trash
    // What work() did, for finish().
    QList<JournalEntry> m_done;   // every file done, followers too
    QList<qsizetype> m_doneItems; // places in m_done of the entries' own files
    QList<JournalEntry> m_clashes;
    QList<JournalEntry> m_companionsLeft;         // companions that stay as entries of their own
    QHash<QString, SidecarIndex> m_sidecars;      // by source folder, listed once a run
    QSet<QString> m_sidecarsTaken;                // each sidecar goes with one entry only
    QString m_lastFolder;                         // of the file before
    const SidecarIndex* m_lastSidecars = nullptr; // its sidecars, in m_sidecars
    RunProgress m_progress;
    qint64 m_bytesBefore = 0; // copied of the files before the current one
    qint64 m_bytesOfFile = 0; // written of the current one
};

} // namespace velkar
