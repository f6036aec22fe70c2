#include "images/ThumbnailProvider.h"

#include "images/ThumbnailMaker.h"
#include "images/ThumbnailRequestOrder.h"

#include <QHash>
#include <QMutex>
#include <QPainter>

namespace velkar {

// The requests waiting, shared with the workers. Each request carries the
// number of its newest asking; the workers take the highest number first.
struct ThumbnailProvider::Queue {
    QMutex mutex;
    ThumbnailRequestOrder waiting;
    QSet<QString> inProgress;
    int runningWorkers = 0;
    int busyWorkers = 0; // those of the running workers making a thumbnail
    bool stopping = false;

    // Caller holds the mutex.
    bool take(QString* path) {
        if (stopping || !waiting.take(path))
            return false;
        inProgress.insert(*path);
        ++busyWorkers;
        return true;
    }
};

namespace {

// The file's thumbnail from the cache when it is fresh, else made and
// stored. Runs on a worker.
QImage thumbnailFor(const ThumbnailCache& cache, ThumbnailSize size, const QString& path,
                    bool* failed) {
    *failed = false;
    const qint64 mtime = ThumbnailCache::modificationTime(path);
    if (mtime >= 0) {
        QImage cached = cache.readFresh(path, mtime, size);
        if (!cached.isNull())
            return cached;
        if (cache.hasFreshFailure(path, mtime)) {
            *failed = true;
            return {};
        }
    }
    const MadeThumbnail made = ThumbnailMaker::make(path, int(size));
    if (made.image.isNull()) {
        *failed = true;
        // A file that is not there now may be there later: no entry then.
        if (mtime >= 0)
            cache.writeFailure(path, mtime);
        return {};
    }
    cache.write(path, mtime, made.image, size);
    return made.image;
}

QImage makePlaceholder(int edge) {
    QImage image(edge, edge, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(edge * 0.2, edge * 0.2, edge * 0.6, edge * 0.6);
    painter.setPen(QPen(QColor(160, 160, 160), 3));
    painter.drawRect(frame);
    painter.drawLine(frame.topLeft(), frame.bottomRight());
    painter.drawLine(frame.topRight(), frame.bottomLeft());
    return image;
}

} // namespace

ThumbnailProvider::ThumbnailProvider(ThumbnailCache cache, ThumbnailSize size, QObject* parent)
    : QObject(parent), m_cache(std::move(cache)), m_size(size), m_queue(std::make_shared<Queue>()),
      m_placeholder(makePlaceholder(int(size))) {
    m_pool.setMaxThreadCount(WorkerCount);
    m_memory.setMaxCost(MemoryBudgetBytes);
}

ThumbnailProvider::~ThumbnailProvider() {
    {
        const QMutexLocker lock(&m_queue->mutex);
        m_queue->stopping = true;
        m_queue->waiting.clear();
    }
    m_pool.waitForDone();
}

QImage ThumbnailProvider::thumbnail(const QString& path) {
    if (const QImage* kept = m_memory.object(path))
        return *kept;
    if (m_failed.contains(path))
        return {};
    {
        const QMutexLocker lock(&m_queue->mutex);
        Queue& q = *m_queue;
        if (q.inProgress.contains(path))
            return {};
        q.waiting.request(path);
    }
    startWorkers();
    return {};
}

void ThumbnailProvider::clearQueue() {
    const QMutexLocker lock(&m_queue->mutex);
    m_queue->waiting.clear();
}

int ThumbnailProvider::pendingCount() const {
    const QMutexLocker lock(&m_queue->mutex);
    return int(m_queue->waiting.size() + m_queue->inProgress.size());
}

void ThumbnailProvider::startWorkers() {
    const QMutexLocker lock(&m_queue->mutex);
    Queue& q = *m_queue;
    // Every request beyond what the idle running workers take next gets a
    // worker of its own while there are fewer than WorkerCount: one asked
    // for while the only worker makes a large picture does not wait for it.
    while (q.runningWorkers < WorkerCount && q.waiting.size() > q.runningWorkers - q.busyWorkers) {
        ++q.runningWorkers;
        // The worker holds the queue, never the provider: the provider waits
        // for it on destruction, and its results go through queued calls
        // that Qt drops once the provider is gone.
        m_pool.start([queue = m_queue, cache = m_cache, size = m_size, self = this] {
            for (bool first = true;; first = false) {
                QString path;
                {
                    const QMutexLocker lock(&queue->mutex);
                    if (!first)
                        --queue->busyWorkers;
                    if (!queue->take(&path)) {
                        --queue->runningWorkers;
                        return;
                    }
                }
                bool failed = false;
                // In the format the screen is painted in, converted here
                // once rather than at every paint.
                const QImage image = thumbnailFor(cache, size, path, &failed)
                                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
                QMetaObject::invokeMethod(
                    self, [self, path, image, failed] { self->deliver(path, image, failed); },
                    Qt::QueuedConnection);
            }
        });
    }
}

void ThumbnailProvider::deliver(const QString& path, const QImage& image, bool failed) {
    {
        const QMutexLocker lock(&m_queue->mutex);
        m_queue->inProgress.remove(path);
    }
    if (failed)
        m_failed.insert(path);
    else
        m_memory.insert(path, new QImage(image), int(qMin<qint64>(image.sizeInBytes(), INT_MAX)));
    emit thumbnailReady(path, image, failed);
}

} // namespace velkar
