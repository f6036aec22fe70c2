#pragma once

// Completing, at start, a move, copy or undo run that was cut short (the
// program killed, the system down): its journal has no end. What the journal
// lists as done is kept and accounted for exactly as the run would have at
// its end; nothing is moved or copied again.
//
// - The file whose operation was under way is looked at: a move caught
//   between its copy and the removal of its source is finished, and a
//   complete copy counts as done, but only when the file at the target is
//   provably the run's own (the same file as the source, or the one the
//   journal recorded before it took the target's name) and holds exactly
//   the source's bytes, both regular files (a symbolic link is neither
//   followed nor removed). A file that was at the target before is never
//   taken for the run's, whatever it holds; where an older journal cannot
//   tell and the bytes are the same, both files stay, the source in the job
//   and a line in EXISTS.TXT, and the report says so. A target is never
//   removed: the journal may have been made or changed by someone else.
// - Temporary copies of our own naming left where the file under way was
//   going go.
// - The logs are written from the journal (MOVED.TXT, COPIED.TXT,
//   EXISTS.TXT; UNDO.TXT for an undo).
// - The journal's data file is brought up to date: a run's done files leave
//   it, an undo's files return to it at their old places. Only a file that
//   reads as a data file is changed.
// - An undo's files are marked taken back in the run's journal; the run's
//   other files can still be undone.
// - The journal gets its end, so the run can then be undone as usual.
// - A journal that cannot be read (not a regular file, larger than any
//   journal of ours, a read error) is renamed aside with a message, so that
//   it stops no start; it is never deleted.
// Everything here touches the disk and nothing of the window or the job:
// the window runs it on a worker.

#include "core/ProgramPaths.h"
#include "sorting/RunJournal.h"

#include <QString>
#include <QStringList>
#include <utility>

namespace velkar {

class FileOps;

struct RecoveryReport {
    bool recovered = false; // a run or an undo was completed
    RunKind kind = RunKind::Move;
    int files = 0; // files it had done
    // Source and target of a file found at both places, with the same bytes,
    // where nothing proved the target the run's: both were kept.
    QList<std::pair<QString, QString>> keptBoth;
    QStringList errors; // what could not be read or written

    // The message panel's text: what was completed, "" when nothing was.
    QString message() const;

private:
    QString withKeptBoth(const QString& text) const;
};

RecoveryReport recoverInterruptedRun(const ProgramPaths& paths, FileOps& ops);

} // namespace velkar
