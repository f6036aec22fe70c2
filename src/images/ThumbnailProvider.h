#pragma once

// Thumbnails for views of many files: from memory when made a short while
// ago, else made on two worker threads (from the desktop's cache when a
// fresh one is there, else from the picture, which is then stored in it).
//
// Requests are served newest first. A view asks for what it paints, so the
// files on screen are made before any other; a file scrolled out of sight
// before its thumbnail was made stays queued behind every file asked for
// since, and is made when nothing newer waits. A file whose picture cannot
// be read gets a failure entry in the cache and a placeholder here.
//
// Memory is bounded whatever the number of files: the thumbnails kept in
// memory cost at most MemoryBudgetBytes (about 1000 at 128 pixels), the
// files known to fail are at most FailuresKept (the least recently asked
// for are forgotten, and found again in the cache's failure entries), and a
// queued request is a path. Results come back as queued signals on the
// provider's thread; the workers touch nothing but the files on disk.
//
// What is kept in memory belongs to the file as it was made from: its
// modification time and size. The provider's thread never looks at the
// disk, so a file edited meanwhile is noticed by a worker: after recheck()
// (a view shown again, the window active again after the user was in
// another program) the first request for each file kept still gets what is
// kept at once and queues a look at the file, and a file that changed is
// made again and reported like a new one.

#include "images/ThumbnailCache.h"

#include <QCache>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <memory>

namespace velkar {

class ThumbnailProvider : public QObject {
    Q_OBJECT
public:
    // A file as a thumbnail was made from it; 'none' for a file that is
    // not there.
    struct FileStamp {
        qint64 modified = -1; // milliseconds since the epoch
        qint64 size = -1;
        bool operator==(const FileStamp&) const = default;
    };
    // What a worker found for a request.
    struct Made {
        QImage image;
        FileStamp stamp;
        bool failed = false;
        bool unchanged = false; // a look at a kept file: still as it was
    };

    static constexpr qint64 MemoryBudgetBytes = qint64(64) << 20;
    static constexpr int FailuresKept = 4096;
    static constexpr int WorkerCount = 2;

    explicit ThumbnailProvider(ThumbnailCache cache, ThumbnailSize size = ThumbnailSize::Normal,
                               QObject* parent = nullptr);
    // Drops what is queued and waits for the thumbnails being made.
    ~ThumbnailProvider() override;

    int edge() const { return int(m_size); }

    // The thumbnail of path when it is in memory; else a null image, and
    // path is queued (again, as the newest request) to be made.
    QImage thumbnail(const QString& path);
    // path's picture could not be read (known since it was last made).
    bool hasFailed(const QString& path) const { return m_failed.contains(path); }
    // Everything kept is checked against its file the next time it is
    // asked for.
    void recheck() { ++m_round; }
    // Smaller bounds than the defaults, for a test.
    void setMemoryLimits(qint64 bytes, int failures);
    // Drops every queued request; those being made still report.
    void clearQueue();
    // Requests queued or being made.
    int pendingCount() const;

    // A placeholder for a file that cannot be shown, edge pixels a side.
    QImage placeholder() const { return m_placeholder; }

signals:
    // The thumbnail of path is ready (null and failed when the picture
    // could not be read).
    void thumbnailReady(const QString& path, const QImage& image, bool failed);

private:
    struct Queue;
    struct Kept {
        QImage image; // null for a failure
        FileStamp stamp;
        quint64 round = 0; // of its last check
    };
    // Queues path; known: the stamp of what is kept of it, to be compared.
    void request(const QString& path, const FileStamp* known);
    void startWorkers();
    void deliver(const QString& path, const Made& made);

    ThumbnailCache m_cache;
    ThumbnailSize m_size;
    std::shared_ptr<Queue> m_queue;
    QThreadPool m_pool;
    QCache<QString, Kept> m_memory;
    QCache<QString, Kept> m_failed;
    quint64 m_round = 0;
    QImage m_placeholder;
};

} // namespace velkar
