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
// Each step goes into the run journal (RunJournal) as it happens, so that
// a run killed midway is completed at the next start (RunRecovery) and the
// last run can be undone (UndoRun).
//
// How the main window runs a move (a copy the same with TransferMode::Copy):
//
//     MoveCopyRun run(job, paths, status, fileOps,
//                     [this](const QString& path) { saveDataFile(path); },
//                     [this](int index) { refillBoxesFromJob(); goToFile(index); });
//     run.prepare(TransferMode::Move);  // throws when the journal cannot be made
//     ... run.work() on a worker thread, with a progress dialog ...
//     run.finish().raiseErrors();
//
// run() does the three in a row, on one thread.
//
// prepare() writes "移動中"/"コピー中" to the message panel; finish() clears
// the panel last, after the position callback, so that nothing the
// data-file save or the picture loading wrote stays there, unless files
// failed: then it says how many. The position callback gets the first
// unassigned file, or -1 when there is none; the file list has changed by
// then, so the window brings its file box up to date in it before it
// selects anything (going to -1 does nothing). Errors that do not stop the
// run (a log, the journal or the data file that cannot be written) come back
// at the end; raiseErrors() hands them to the standard error report.

#include "core/ProgramPaths.h"
#include "sorting/FileOps.h"
#include "sorting/JournaledRun.h"
#include "sorting/RunJournal.h"
#include "sorting/Trash.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace velkar {

class JobModel;
class StatusSink;

enum class TransferMode { Move, Copy };

// The log names, in the program folder.
QString existsLogName();  // "EXISTS.TXT": files skipped because of a name clash
QString movedLogName();   // "MOVED.TXT": files moved
QString copiedLogName();  // "COPIED.TXT": files copied
QString trashedLogName(); // "TRASHED.TXT": files sent to the trash

QString undoLogName(); // "UNDO.TXT": files an undo took back
// The journal of the last run, and the one of an undo, in the program folder.
QString runJournalName();  // "RUN.JOURNAL"
QString undoJournalName(); // "UNDO.JOURNAL"

// Deletes the run logs in the program folder. A log that does not exist
// or cannot be deleted is left silently.
void deleteLogs(const ProgramPaths& paths);

// The log lines of a run's done files (first field the source, second the
// target), or of its clashes (the source and the folder).
QByteArray doneLogLines(const QList<JournalEntry>& done);
QByteArray clashLogLines(const QList<JournalEntry>& clashes);
// Writes a run's logs as a finished run leaves them: the done log of its
// kind, "TRASHED.TXT" and "EXISTS.TXT" replaced whole where they have
// lines, and deleted where they have none, as is the other done log. The
// done files sent to the trash (their folder trashAssignment()) go to
// "TRASHED.TXT", the others to the done log. Errors go to errors.
void writeRunLogs(const ProgramPaths& paths, bool move, const QList<JournalEntry>& done,
                  const QList<JournalEntry>& clashes, QStringList& errors);
// Writes one log whole, replacing the old one; with no lines the old one is
// deleted and none written. Errors go to errors.
void writeLog(const QString& path, const QByteArray& lines, QStringList& errors);

// Whether the two files hold the same bytes (both readable regular files).
bool sameContent(const QString& a, const QString& b);

// A free path in folder (which ends with a separator) for the file name
// fileName: the name split at its first dot into stem and tail, and one of
// "A".."Z", "0".."9" put between them, tried in that order. Empty when all 36
// candidates exist.
QString makeUniqueName(const QString& fileName, const QString& folder);
QString makeUniqueName(const QString& fileName, const QString& folder, const FileOps& ops);

// Appends one log line: the two fields in double quotes (quotes inside
// doubled), joined by a comma, ended by CR LF, in UTF-8.
void appendLogLine(QByteArray& out, const QString& first, const QString& second);

struct MoveCopyResult {
    int nextIndex = -1;   // the first unassigned file after the run, or -1
    int processed = 0;    // files moved or copied, now out of the job
    int clashes = 0;      // files skipped with a line in "EXISTS.TXT"
    int failed = 0;       // operations that failed; those files stay in the job
    int trashed = 0;      // of processed: files sent to the trash
    int trashLeft = 0;    // files assigned to the trash that stay where they are
    bool stopped = false; // stopped before the end (asked to, or the journal failed)
    QStringList errors;   // what could not be written (logs, journal, data file)

    // Throws Error with all error texts, one per line, when there are any.
    void raiseErrors() const;
};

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
    MoveCopyResult finish();

    MoveCopyResult run(TransferMode mode);

    // Where a move sends the files assigned to the trash; tests place it.
    Trash& trash() { return m_trash; }

private:
    struct Item {
        int index;
        QString source;
        QString folder;
    };
    // One file; false when the journal could not be written.
    bool transferOne(const Item& item);
    bool trashOne(const Item& item);

    bool m_move = true;
    bool m_asRename = true;
    QList<Item> m_items; // assigned files, last first
    int m_trashLeft = 0;
    int m_trashed = 0;
    Trash m_trash;
    // What work() did, for finish().
    QList<JournalEntry> m_done;
    QList<JournalEntry> m_clashes;
};

} // namespace velkar
