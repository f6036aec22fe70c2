#pragma once

// The trash's names for a run's files, claimed ahead a batch at a time.
// Every info file must be on disk before its file moves into the trash, or
// a crash could leave a file there that the file manager cannot restore;
// flushed one by one, a run of a thousand files waited for the disk a
// thousand times. Here a batch of info files is written, then flushed
// together (each file and their folder), and only then do those files move.
//
// Each batch is told to the run (its journal) once it is on disk and before
// any of its files moves: claims nobody took are released when the batch
// goes (a run stopped midway, a file whose picture stayed), and after a kill
// the run's recovery releases those whose files never went.

#include "sorting/FileOps.h"
#include "sorting/Trash.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

namespace velkar {

class TrashBatch {
public:
    // Told each batch of claims that succeeded, on disk, before they are
    // handed out; false refuses the whole batch (it is released).
    using Claimed = std::function<bool(const QList<TrashEntry>& claims)>;

    // Batches of at most size files.
    TrashBatch(Trash& trash, Claimed claimed, int size = 256);
    ~TrashBatch();
    TrashBatch(const TrashBatch&) = delete;
    TrashBatch& operator=(const TrashBatch&) = delete;

    // The files the run may send to the trash, in the order it asks for
    // them; one left out is claimed alone when it is asked for.
    void setFiles(QStringList paths);

    // The claim for the file at path, on disk and told: from the batch when
    // it was claimed ahead, otherwise made now, alone. Claims for the files
    // before it in the order that were not asked for are released.
    FileResult take(const QString& path, TrashEntry* entry);

private:
    struct Claim {
        QString path;
        FileResult result;
        TrashEntry entry;
    };
    void claimBatch(const QStringList& paths);
    void dropFront();

    Trash& m_trash;
    Claimed m_claimed;
    const int m_size;
    QStringList m_files;
    qsizetype m_next = 0; // in m_files, the first not yet claimed
    std::deque<Claim> m_ready;
};

} // namespace velkar
