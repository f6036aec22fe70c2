/*
 * A thread of its own writes queued byte chunks to the device in order. submit() blocks while two
 * chunks wait, and run() pops each one under the mutex, writes and flushes it outside the lock,
 * and puts the buffer on the spare list that take() hands out again. A failed write sets the flag,
 * keeps the error text and clears the queue. stop() sets done, wakes every waiter and joins the
 * thread; the destructor drops pending chunks, while finish() lets them drain first.
 */
#include "util/BackgroundWriter.h"

#include <utility>

#if defined(Q_OS_LINUX)
#include <fcntl.h>
#endif

namespace velkar {

// The thread starts here, and m_thread is the last member, so the mutex, queue and flags already
// exist when run() first locks.
BackgroundWriter::BackgroundWriter(QFileDevice& device)
    : m_device(device), m_thread([this] { run(); }) {}

BackgroundWriter::~BackgroundWriter() {
    stop(true);
}

QByteArray BackgroundWriter::take() {
    const std::lock_guard lock(m_mutex);
    if (m_spare.empty())
        return QByteArray();
    QByteArray buffer = std::move(m_spare.back());
    m_spare.pop_back();
    buffer.resize(0);
    return buffer;
}

void BackgroundWriter::submit(QByteArray chunk) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.size() < kMaxQueued || m_failed || m_done; });
    // Once stopped or failed, the chunk is dropped here; the caller learns of it only through
    // failed() or finish().
    if (m_failed || m_done)
        return;
    m_queue.push_back(std::move(chunk));
    m_changed.notify_all();
}

bool BackgroundWriter::failed() const {
    const std::lock_guard lock(m_mutex);
    return m_failed;
}

QString BackgroundWriter::finish() {
    stop(false);
    const std::lock_guard lock(m_mutex);
    return m_error;
}

void BackgroundWriter::stop(bool dropPending) {
    {
        const std::lock_guard lock(m_mutex);
        if (dropPending)
            m_queue.clear();
        m_done = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundWriter::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_queue.empty() || m_done; });
        // The wait lets an empty queue through only once m_done is set, so submitted chunks are
        // all written before the thread ends, unless stop(true) cleared them.
        if (m_queue.empty())
            return; // done, and everything written
        QByteArray chunk = std::move(m_queue.front());
        m_queue.pop_front();
        // Unlocked during the write, so submit() and take() never wait on the disk.
        lock.unlock();
        // The device is this thread's alone while the writer runs.
        [[maybe_unused]] const qint64 at = m_device.pos();
        const bool ok = m_device.write(chunk) == chunk.size() && m_device.flush();
#if defined(Q_OS_LINUX)
        // Start putting the chunk on the disk now rather than at the final
        // sync, which then has little left to wait for.
        if (ok)
            ::sync_file_range(m_device.handle(), at, chunk.size(), SYNC_FILE_RANGE_WRITE);
#endif
        const QString error = ok ? QString() : m_device.errorString();
        lock.lock();
        if (!ok) {
            m_failed = true;
            m_error = error;
            // With the queue cleared and m_failed set, a blocked submit() wakes and returns
            // without queuing.
            m_queue.clear();
        } else {
            m_spare.push_back(std::move(chunk));
        }
        m_changed.notify_all();
    }
}

} // namespace velkar
