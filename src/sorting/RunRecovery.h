#pragma once

// Completing, at start, a move, copy or undo run that was cut short (the
// program killed, the system down): its journal has no end. What the journal
// lists as done is kept and accounted for exactly as the run would have at
// its end; nothing is moved or copied again.
//
// - The file whose operation was under way is looked at: a move caught
//   between its copy and the removal of its source is finished, but only
//   when the target holds exactly the source's bytes; a complete copy
//   counts as done.
// - Temporary copies of our own naming left in the target folders go.
// - The logs are written from the journal (MOVED.TXT, COPIED.TXT,
//   EXISTS.TXT; UNDO.TXT for an undo).
// - The journal's data file is brought up to date: a run's done files leave
//   it, an undo's files return to it at their old places.
// - The journal gets its end, so the run can then be undone as usual.

#include "core/ProgramPaths.h"
#include "sorting/RunJournal.h"

#include <QString>
#include <QStringList>

namespace velkar {

class FileOps;

struct RecoveryReport {
    bool recovered = false; // a run or an undo was completed
    RunKind kind = RunKind::Move;
    int files = 0;      // files it had done
    QStringList errors; // what could not be read or written

    // The message panel's text: what was completed, "" when nothing was.
    QString message() const;
};

RecoveryReport recoverInterruptedRun(const ProgramPaths& paths, FileOps& ops);

} // namespace velkar
