#include "app/RunThumbnails.h"

#include "core/JobModel.h"
#include "images/ThumbnailCache.h"
#include "sorting/RunResult.h"

#include <QThreadPool>

namespace velkar {

void updateThumbnailsAfterRun(const ThumbnailCache& cache, RunKind kind,
                              const QList<JournalEntry>& done) {
    // A copy leaves every file where it was.
    if (kind == RunKind::Copy)
        return;
    for (const JournalEntry& entry : done) {
        // An undone copy deletes the copy, its source.
        if (kind == RunKind::UndoCopy || isTrashAssignment(entry.folder))
            cache.forget(entry.source);
        else
            cache.moveEntry(entry.source, entry.target);
    }
}

void startThumbnailsAfterRun(const RunResult& result) {
    if (result.kind == RunKind::Copy || result.done.isEmpty())
        return;
    // The list is shared, not copied, with the worker.
    QThreadPool::globalInstance()->start([kind = result.kind, done = result.done] {
        updateThumbnailsAfterRun(ThumbnailCache(), kind, done);
    });
}

} // namespace velkar
