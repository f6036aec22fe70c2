#include "app/ShootingInfoCache.h"

#include "images/ShootingInfoReader.h"
#include "util/AsyncTask.h"
#include "util/Errors.h"
#include "util/WorkerPriority.h"

namespace velkar {

namespace {

// Files read per chunk: large enough that the hand-over costs nothing, small
// enough that the progress moves every few tenths of a second on a slow
// card.
constexpr qsizetype ChunkSize = 128;

using ReadInfos = QList<QPair<QString, ShootingInfo>>;

ReadInfos readAll(const QStringList& paths) {
    yieldToWindowThread();
    ReadInfos read;
    read.reserve(paths.size());
    for (const QString& path : paths) {
        ShootingInfo info;
        try {
            info = readShootingInfo(path);
        } catch (const std::exception& e) {
            // Kept with its reason, so that it is not asked for again and
            // again; an order by time puts it last.
            info = ShootingInfo();
            info.problem = QString::fromUtf8(e.what());
        }
        read.append({path, std::move(info)});
    }
    return read;
}

} // namespace

ShootingInfoCache::ShootingInfoCache(QObject* parent) : QObject(parent) {
    m_pool.setMaxThreadCount(2);
}

ShootingInfoCache::~ShootingInfoCache() {
    m_queue.clear();
    m_pool.waitForDone();
}

const ShootingInfo* ShootingInfoCache::find(const QString& path) const {
    const auto found = m_infos.constFind(path);
    return found == m_infos.constEnd() ? nullptr : &*found;
}

void ShootingInfoCache::request(const QStringList& paths, bool urgent) {
    QStringList wanted;
    for (const QString& path : paths) {
        // A queued path asked for urgently is read at once as well: the
        // picture on screen does not wait for the queue to reach it.
        if (path.isEmpty() || m_infos.contains(path) || m_urgent.contains(path) ||
            (!urgent && m_waiting.contains(path)))
            continue;
        wanted.append(path);
    }
    if (wanted.isEmpty())
        return;
    for (const QString& path : std::as_const(wanted))
        m_waiting.insert(path);
    if (urgent) {
        for (const QString& path : std::as_const(wanted))
            m_urgent.insert(path);
        runThenCallback(
            this, [wanted] { return readAll(wanted); },
            [this, wanted](const AsyncResult<ReadInfos>& result) {
                for (const QString& path : wanted)
                    m_urgent.remove(path);
                take(result.get());
            },
            &m_pool);
        return;
    }
    if (m_queueHead >= m_queue.size() && !m_chunkRunning) {
        m_batchDone = 0;
        m_batchTotal = 0;
    }
    m_queue.append(wanted);
    m_batchTotal += wanted.size();
    if (!m_chunkRunning)
        startNextChunk();
}

void ShootingInfoCache::startNextChunk() {
    if (m_queueHead >= m_queue.size()) {
        m_queue.clear();
        m_queueHead = 0;
        emit queueDone();
        return;
    }
    const QStringList chunk = m_queue.mid(m_queueHead, ChunkSize);
    m_queueHead += chunk.size();
    m_chunkRunning = true;
    runThenCallback(
        this, [chunk] { return readAll(chunk); },
        [this](const AsyncResult<ReadInfos>& result) {
            m_chunkRunning = false;
            m_batchDone += result.value.size();
            take(result.get());
            emit progress(m_batchDone, m_batchTotal);
            startNextChunk();
        },
        &m_pool);
}

void ShootingInfoCache::take(const ReadInfos& read) {
    QStringList paths;
    paths.reserve(read.size());
    for (const auto& [path, info] : read) {
        m_infos.insert(path, info);
        m_waiting.remove(path);
        paths.append(path);
    }
    emit infosRead(paths);
}

} // namespace velkar
