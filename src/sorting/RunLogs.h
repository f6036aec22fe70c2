#pragma once

// The logs a run leaves in the program folder, and the names of its
// journals there. A log line names two files, each in double quotes.

#include "core/ProgramPaths.h"
#include "sorting/RunJournal.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace velkar {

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

// Appends one log line: the two fields in double quotes (quotes inside
// doubled), joined by a comma, ended by CR LF, in UTF-8.
void appendLogLine(QByteArray& out, const QString& first, const QString& second);

} // namespace velkar
