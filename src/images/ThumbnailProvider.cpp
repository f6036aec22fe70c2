#include "images/ThumbnailProvider.h"

#include "images/ThumbnailMaker.h"
#include "images/ThumbnailRequestOrder.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QSet>
#include <optional>

namespace velkar {

// The requests waiting, shared with the workers. Each request carries the
// number of its newest asking; the workers take the highest number first.
struct ThumbnailProvider::Queue {
    QMutex mutex;
    ThumbnailRequestOrder waiting;
    // Of the waiting requests those that check a kept thumbnail, with the
    // stamp of the file it was made from.
    QHash<QString, FileStamp> known;
    QSet<QString> inProgress;
    int runningWorkers = 0;
    int busyWorkers = 0; // those of the running workers making a thumbnail
    bool stopping = false;

    // Caller holds the mutex.
    bool take(QString* path, std::optional<FileStamp>* knownStamp) {
        if (stopping || !waiting.take(path))
            return false;
        const auto found = known.constFind(*path);
        if (found == known.constEnd()) {
            knownStamp->reset();
        } else {
            *knownStamp = *found;
            known.erase(found);
        }
        inProgress.insert(*path);
        ++busyWorkers;
        return true;
    }
};

namespace {

using FileStamp = ThumbnailProvider::FileStamp;
using Made = ThumbnailProvider::Made;

FileStamp stampOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {info.lastModified().toMSecsSinceEpoch(), info.size()};
}

// The file's thumbnail from the cache when it is fresh (and readCache is
// set), else made and stored. Runs on a worker.
QImage thumbnailFor(const ThumbnailCache& cache, ThumbnailSize size, const QString& path,
                    qint64 mtime, bool readCache, bool* failed) {
    *failed = false;
    if (mtime >= 0 && readCache) {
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

// What a worker finds for path; known: the stamp of what is kept of it.
Made makeFor(const ThumbnailCache& cache, ThumbnailSize size, const QString& path,
             const std::optional<FileStamp>& known) {
    Made made;
    made.stamp = stampOf(path);
    if (known && *known == made.stamp) {
        made.unchanged = true;
        return made;
    }
    // Thumb::MTime holds whole seconds; -1: no file.
    const qint64 mtime = made.stamp.size < 0 ? -1 : made.stamp.modified / 1000;
    // A file changed since what is kept was made may have changed within
    // the same second, which the cache's whole seconds cannot tell: it is
    // made anew. The image is converted here, once, to the format the
    // screen is painted in, rather than at every paint.
    made.image = thumbnailFor(cache, size, path, mtime, !known, &made.failed)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return made;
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
    m_failed.setMaxCost(FailuresKept);
}

void ThumbnailProvider::setMemoryLimits(qint64 bytes, int failures) {
    m_memory.setMaxCost(bytes);
    m_failed.setMaxCost(failures);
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
    Kept* kept = m_memory.object(path);
    if (!kept)
        kept = m_failed.object(path);
    if (kept) {
        // Checked once a round: marked as checked now, so that the paints
        // before the worker's answer queue nothing more.
        if (kept->round != m_round) {
            kept->round = m_round;
            request(path, &kept->stamp);
        }
        return kept->image;
    }
    request(path, nullptr);
    return {};
}

void ThumbnailProvider::request(const QString& path, const FileStamp* known) {
    {
        const QMutexLocker lock(&m_queue->mutex);
        Queue& q = *m_queue;
        if (q.inProgress.contains(path))
            return;
        q.waiting.request(path);
        if (known)
            q.known.insert(path, *known);
        else
            q.known.remove(path);
    }
    startWorkers();
}

void ThumbnailProvider::clearQueue() {
    const QMutexLocker lock(&m_queue->mutex);
    m_queue->waiting.clear();
    m_queue->known.clear();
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
                std::optional<FileStamp> known;
                {
                    const QMutexLocker lock(&queue->mutex);
                    if (!first)
                        --queue->busyWorkers;
                    if (!queue->take(&path, &known)) {
                        --queue->runningWorkers;
                        return;
                    }
                }
                const Made made = makeFor(cache, size, path, known);
                QMetaObject::invokeMethod(
                    self, [self, path, made] { self->deliver(path, made); }, Qt::QueuedConnection);
            }
        });
    }
}

void ThumbnailProvider::deliver(const QString& path, const Made& made) {
    {
        const QMutexLocker lock(&m_queue->mutex);
        m_queue->inProgress.remove(path);
    }
    if (made.unchanged)
        return;
    if (made.failed) {
        m_memory.remove(path);
        m_failed.insert(path, new Kept{{}, made.stamp, m_round});
    } else {
        m_failed.remove(path);
        m_memory.insert(path, new Kept{made.image, made.stamp, m_round},
                        qMax<qsizetype>(1, made.image.sizeInBytes()));
    }
    emit thumbnailReady(path, made.image, made.failed);
}

} // namespace velkar
