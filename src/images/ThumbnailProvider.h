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
// memory cost at most MemoryBudgetBytes (about 1000 at 128 pixels), and a
// queued request is a path. Results come back as queued signals on the
// provider's thread; the workers touch nothing but the cache on disk.

#include "images/ThumbnailCache.h"

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <memory>

namespace velkar {

class ThumbnailProvider : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 MemoryBudgetBytes = qint64(64) << 20;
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
    void startWorkers();
    void deliver(const QString& path, const QImage& image, bool failed);

    ThumbnailCache m_cache;
    ThumbnailSize m_size;
    std::shared_ptr<Queue> m_queue;
    QThreadPool m_pool;
    QCache<QString, QImage> m_memory;
    QSet<QString> m_failed;
    QImage m_placeholder;
};

} // namespace velkar
