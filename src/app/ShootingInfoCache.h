#pragma once

// The shooting information of the job's pictures (date taken, camera,
// exposure), read on workers as it is asked for and kept by path for the
// rest of the session: the orders by time, the correction of a camera's
// clock and the information panel all read it from here, and no file is
// read twice.
//
// Requests queue up and are read in chunks, one chunk at a time, each
// reported when it is in, so that the dates of ten thousand pictures come
// in with a progress and the window never waits. An urgent request (the
// picture on screen) is read at once, beside the queue.

#include "images/ShootingInfo.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

namespace velkar {

class ShootingInfoCache : public QObject {
    Q_OBJECT
public:
    explicit ShootingInfoCache(QObject* parent = nullptr);
    ~ShootingInfoCache() override;

    // The information read for path, or nullptr while it has not been read.
    // A file that could not be read has an entry whose taken time is
    // invalid and whose problem says why.
    const ShootingInfo* find(const QString& path) const;

    // Reads the paths not read yet and not on their way. Urgent ones are
    // read at once; the others join the queue.
    void request(const QStringList& paths, bool urgent = false);

    // Whether requests are still being read.
    bool isReading() const { return !m_queue.isEmpty() || m_chunkRunning || !m_urgent.isEmpty(); }

signals:
    // The information of these paths is in.
    void infosRead(const QStringList& paths);
    // Of the paths queued since the queue was last empty, done are read.
    void progress(qsizetype done, qsizetype total);
    // The queue is empty again.
    void queueDone();

private:
    void startNextChunk();
    void take(const QList<QPair<QString, ShootingInfo>>& read);

    QHash<QString, ShootingInfo> m_infos;
    QStringList m_queue;
    qsizetype m_queueHead = 0;
    QSet<QString> m_waiting; // queued, urgent or in a running chunk
    QSet<QString> m_urgent;
    bool m_chunkRunning = false;
    qsizetype m_batchDone = 0;
    qsizetype m_batchTotal = 0;
    // One worker reads the queue and one the urgent requests: the date of
    // the next picture is never behind ten thousand others, and the reading
    // leaves the decoders' cores to them.
    QThreadPool m_pool;
};

} // namespace velkar
