#pragma once

// What a run (a move, a copy, a move to the trash, an undo) reports when it
// finishes. Errors that did not stop it (a log, a journal or the data file
// that could not be written) come back here; raiseErrors() hands them to the
// standard error report.

#include <QStringList>

namespace velkar {

struct RunResult {
    int nextIndex = -1;    // the first unassigned file after the run, or -1
    int processed = 0;     // files moved, copied or taken back (companions and sidecars too)
    int clashes = 0;       // files skipped with a line in "EXISTS.TXT"
    int failed = 0;        // files that could not be processed; they stay where they are,
                           // in the job (a sidecar is never in it)
    int trashed = 0;       // of processed: files sent to the trash
    int trashLeft = 0;     // files assigned to the trash that stay where they are
    int changedCopies = 0; // an undo's: copies kept because they were changed since
    bool stopped = false;  // stopped before the end (asked to, or the journal failed)
    QStringList errors;    // what could not be written

    // Throws Error with all error texts, one per line, when there are any.
    void raiseErrors() const;
};

} // namespace velkar
