#pragma once

// What a run (a move, a copy, a move to the trash, an undo) reports when it
// finishes. Errors that did not stop it (a log, a journal or the data file
// that could not be written) come back here; raiseErrors() hands them to the
// standard error report.

#include "sorting/RunJournal.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace velkar {

struct RunResult {
    int nextIndex = -1;    // the file the window shows next, or -1: a move's or copy's first
                           // unassigned file, an undo's first file taken back
    int processed = 0;     // files moved, copied or taken back (companions and sidecars too)
    int clashes = 0;       // files skipped with a line in "EXISTS.TXT"
    int failed = 0;        // files that could not be processed; they stay where they are,
                           // in the job (a sidecar is never in it)
    int trashed = 0;       // of processed: files sent to the trash
    int trashLeft = 0;     // files assigned to the trash that stay where they are
    int changedCopies = 0; // an undo's: copies kept because they were changed since
    bool stopped = false;  // stopped before the end (asked to, or the journal failed)
    QStringList errors;    // what could not be written

    // What the run did to the files, for whatever is kept by a file's path
    // (the desktop's thumbnails) to follow them: its kind, and each file it
    // did, in the order done, as its journal line has it. A move's or a
    // copy's goes from the file's old place to its new one (the trash's
    // folder for a file sent there); an undo's from where the run had put
    // the file to where it came from, and for an undone copy from the copy
    // it deleted to the original.
    RunKind kind = RunKind::Move;
    QList<JournalEntry> done;
    // How many files of the last move or copy the next undo can take back,
    // as this run left the run journal; unset when the run cannot vouch
    // for the journal (a line or its end could not be written, or another
    // program changed it), and then only reading the journal tells.
    std::optional<int> undoable;

    // Throws Error with all error texts, one per line, when there are any.
    void raiseErrors() const;
};

} // namespace velkar
