#pragma once

// Where the entries an undo gives back go among the entries that stayed in
// the job: the job in memory after an undo, and the data file when a start
// completes an undo or a run cut short. Both put them the same way, so that
// a pair stays one entry whichever of them saw the kill.

#include "core/JobEntry.h"
#include "sorting/MoveCopyRun.h"

#include <QList>

namespace velkar {

// One entry of the result: staying alone (an entry that stayed), returned
// alone (an entry given back), or both (the entry given back takes the
// staying one in as its companion).
struct Placement {
    qsizetype staying = -1;  // in the staying entries
    qsizetype returned = -1; // in the returned entries
};

// Each returned entry at its old place, the lowest place first, as though
// each was inserted there in turn: an unchanged job comes out exactly as it
// was before the run. Where a run was cut short between a picture and its
// RAW (or a Live Photo's still and its movie), the RAW stayed in the job as
// an entry of its own, at its picture's place and with its assignment; the
// picture given back there takes it in again as its companion instead of
// becoming a second entry of the pair.
// Linear in the entries (returned must be sorted by index).
QList<Placement> placeReturnedEntries(const QList<JobEntry>& staying,
                                      const QList<ReturnedEntry>& returned);

// The entry at a placement: a staying one, a returned one, or the returned
// one with the staying one's file and companions after its own.
JobEntry placedEntry(const Placement& placement, const QList<JobEntry>& staying,
                     const QList<ReturnedEntry>& returned);

// The entries returned, sorted by their old places (stable).
QList<ReturnedEntry> sortedByIndex(QList<ReturnedEntry> returned);

} // namespace velkar
