#pragma once

// Move and copy: every file of the job that has a destination goes into its
// destination folder in one pass. Files are visited from the last to the
// first, so removing a processed file never shifts one still to come. A
// processed file leaves the job (a copied one too); a file that cannot be
// processed stays with its assignment and is tried again by a later run.
// A name clash is settled by the job's same-name rule (settings.asRename):
// a new name with one more letter or digit (makeUniqueName), or a line in
// "EXISTS.TXT" and the file left alone. Every run first deletes the three
// logs and writes, at the end, only those that have lines.
//
// How the main window runs a move (a copy the same with TransferMode::Copy):
//
//     QGuiApplication::setOverrideCursor(Qt::WaitCursor);
//     const auto cursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
//     MoveCopyRun run(job, paths, status,
//                     [this](const QString& path) { saveDataFile(path); },
//                     [this](int index) { refillBoxesFromJob(); goToFile(index); });
//     run.run(TransferMode::Move).raiseErrors();
//
// The run writes "移動中"/"コピー中" to the message panel first and clears the
// panel last, after the position callback, so that nothing the data-file
// save or the picture loading wrote stays there. The position callback gets
// the first unassigned file, or -1 when there is none; the file list has
// changed by then, so the window brings its file box up to date in it
// before it selects anything (going to -1 does nothing). Errors that do
// not stop the run (a log or the data file that cannot be written) come
// back at the end; raiseErrors() hands them to the standard error report,
// after the cursor guard has restored the cursor.

#include "core/ProgramPaths.h"
#include "sorting/FileOps.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace velkar {

class JobModel;
class StatusSink;

enum class TransferMode { Move, Copy };

// The log names, in the program folder.
QString existsLogName(); // "EXISTS.TXT": files skipped because of a name clash
QString movedLogName();  // "MOVED.TXT": files moved
QString copiedLogName(); // "COPIED.TXT": files copied

// Deletes the three logs in the program folder. A log that does not exist
// or cannot be deleted is left silently.
void deleteLogs(const ProgramPaths& paths);

// A free path in folder (which ends with a separator) for the file name
// fileName: the name split at its first dot into stem and tail, and one of
// "A".."Z", "0".."9" put between them, tried in that order. Empty when all 36
// candidates exist.
QString makeUniqueName(const QString& fileName, const QString& folder);
QString makeUniqueName(const QString& fileName, const QString& folder, const FileOps& ops);

// One log line: the two fields in double quotes (quotes inside doubled),
// joined by a comma, ended by CR LF, in UTF-8.
QByteArray logLine(const QString& first, const QString& second);

struct MoveCopyResult {
    int nextIndex = -1; // the first unassigned file after the run, or -1
    int processed = 0;  // files moved or copied, now out of the job
    int clashes = 0;    // files skipped with a line in "EXISTS.TXT"
    int failed = 0;     // operations that failed; those files stay in the job
    QStringList errors; // what could not be written (logs, data file)

    // Throws Error with all error texts, one per line, when there are any.
    void raiseErrors() const;
};

class MoveCopyRun {
public:
    using SaveCallback = std::function<void(const QString& path)>;
    using PositionCallback = std::function<void(int index)>;

    // saveDataFile writes the job to the data file at path (throwing on
    // failure); goToFile is the window's position step, see above. Without
    // goToFile the run only sets the job's current index.
    MoveCopyRun(JobModel& job, const ProgramPaths& paths, StatusSink& status,
                SaveCallback saveDataFile, PositionCallback goToFile = {});
    MoveCopyRun(const MoveCopyRun&) = delete;
    MoveCopyRun& operator=(const MoveCopyRun&) = delete;

    // The file layer to use instead of the real one (tests). Not owned.
    void setFileOps(FileOps* ops) { m_ops = ops ? ops : &m_system; }

    MoveCopyResult run(TransferMode mode);

private:
    void writeLog(const QString& name, const QByteArray& lines, QStringList& errors) const;

    JobModel& m_job;
    ProgramPaths m_paths;
    StatusSink& m_status;
    SaveCallback m_saveDataFile;
    PositionCallback m_goToFile;
    SystemFileOps m_system;
    FileOps* m_ops = &m_system;
};

} // namespace velkar
