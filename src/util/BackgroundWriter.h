#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace velkar {

// Writes chunks of bytes to an open device on a thread of its own, in the
// order they were submitted, so that whoever produces them can build the next
// chunk while the system copies the last one. At most a few chunks wait at
// any time; while that many wait, submit() blocks until one is written.
//
// The device must not be used by anybody else until finish() has returned
// (or the writer is destroyed). After a failed write the chunks still to come
// are dropped; finish() tells the error.
class BackgroundWriter {
public:
    explicit BackgroundWriter(QFileDevice& device);
    // Waits for the thread; chunks not yet written are dropped.
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // An empty buffer to fill: a written chunk given back, or a new one.
    QByteArray take();
    // Queues chunk to be written after the ones submitted before it.
    void submit(QByteArray chunk);
    // True once a write has failed; nothing more will be written.
    bool failed() const;
    // Waits until every chunk submitted is written and ends the thread.
    // Returns the device's error text of the first failed write, or an empty
    // string when everything was written.
    QString finish();

private:
    void run();
    void stop(bool dropPending);

    static constexpr std::size_t kMaxQueued = 2;

    QFileDevice& m_device;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_queue;
    std::vector<QByteArray> m_spare;
    bool m_done = false;
    bool m_failed = false;
    QString m_error;
    std::thread m_thread;
};

} // namespace velkar
