#pragma once

// The desktop's thumbnails after a move, copy or undo run: they follow the
// files the run moved, as a file manager's do, and those of files it sent to
// the trash, or that an undo deleted, go. What moved where is what the run
// itself reports (RunResult), not what its journal holds afterwards: by the
// time a worker read the journal, a new run may already have replaced it.

#include "sorting/RunJournal.h"

#include <QList>

namespace velkar {

class ThumbnailCache;
struct RunResult;

// Brings cache up to date with the files done, on the calling thread. A
// cache that cannot be written only costs a thumbnail made again: nothing is
// reported.
void updateThumbnailsAfterRun(const ThumbnailCache& cache, RunKind kind,
                              const QList<JournalEntry>& done);

// The same for the desktop's cache, on a worker; returns at once, and
// nothing waits for it.
void startThumbnailsAfterRun(const RunResult& result);

} // namespace velkar
