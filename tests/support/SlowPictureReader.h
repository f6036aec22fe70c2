#pragma once

// A picture file reader that stands for a slow or stuck disk: the files are
// the real ones, but every open can be held at a gate until the test lets it
// through (a card reader that does not answer), and every read can be
// throttled to a number of bytes a second shared by all files (a slow
// share). It notes the threads that opened or stat'ed files, so that a test
// can tell that the window thread never did.

#include "images/PictureFileReader.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QThread>

#include <atomic>
#include <memory>

namespace velkar::test {

class SlowPictureReader : public PictureFileReader {
public:
    // Puts the reader in force for its lifetime; destroy it only once no
    // worker reads (the picture area that used it is gone).
    SlowPictureReader() { PictureFileReader::setCurrent(this); }
    ~SlowPictureReader() override {
        PictureFileReader::setCurrent(nullptr);
        m_pass.release(1 << 20); // nobody stays held at the gate
    }

    // Holds every open from now on (only those of path, when given) until
    // openGate.
    void closeGate(const QString& path = QString()) {
        m_pass.tryAcquire(m_pass.available());
        {
            const QMutexLocker lock(&m_mutex);
            m_gatedPath = path;
        }
        m_gated = true;
    }
    // Lets every open held, and every later one, through.
    void openGate() {
        m_gated = false;
        m_pass.release(1 << 20);
    }
    // Waits until an open is held at the gate (false after 30 s).
    bool waitUntilHeld() { return m_held.tryAcquire(1, 30000); }
    // Reads take as long as bytesPerSecond allows, for all files together;
    // 0 for no limit.
    void setThrottle(qint64 bytesPerSecond) { m_bytesPerSecond = bytesPerSecond; }

    QSet<QThread*> openers() const {
        const QMutexLocker lock(&m_mutex);
        return m_openers;
    }
    int opens() const { return m_opens; }
    // The threads that asked for a file's size and time.
    QSet<QThread*> staters() const {
        const QMutexLocker lock(&m_mutex);
        return m_staters;
    }

    PictureStamp stamp(const QString& path) const override {
        {
            const QMutexLocker lock(&m_mutex);
            m_staters.insert(QThread::currentThread());
        }
        return PictureFileReader::stamp(path);
    }

    std::unique_ptr<QIODevice> open(const QString& path) const override {
        bool held = false;
        {
            const QMutexLocker lock(&m_mutex);
            m_openers.insert(QThread::currentThread());
            held = m_gated && (m_gatedPath.isEmpty() || m_gatedPath == path);
        }
        ++m_opens;
        if (held) {
            m_held.release();
            m_pass.tryAcquire(1, 30000); // a hang would stall the test, not the suite
        }
        std::unique_ptr<QIODevice> file = PictureFileReader::open(path);
        auto device = std::make_unique<Device>(std::move(file), *this);
        device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        return device;
    }

private:
    // The real file, its reads paid for at the reader's rate.
    class Device : public QIODevice {
    public:
        Device(std::unique_ptr<QIODevice> file, const SlowPictureReader& reader)
            : m_file(std::move(file)), m_reader(reader) {}
        bool isSequential() const override { return false; }
        qint64 size() const override { return m_file->size(); }
        bool seek(qint64 pos) override { return QIODevice::seek(pos) && m_file->seek(pos); }

    protected:
        qint64 readData(char* data, qint64 maxSize) override {
            const qint64 got = m_file->read(data, maxSize);
            if (got > 0)
                m_reader.pay(got);
            return got;
        }
        qint64 writeData(const char*, qint64) override { return -1; }

    private:
        std::unique_ptr<QIODevice> m_file;
        const SlowPictureReader& m_reader;
    };

    // One disk for all files: the time a read of bytes takes is owed, and
    // paid in sleeps of at least a millisecond, so that the many small reads
    // of a RAW's directories cost what their bytes cost.
    void pay(qint64 bytes) const {
        const qint64 rate = m_bytesPerSecond;
        if (rate <= 0)
            return;
        const QMutexLocker lock(&m_diskMutex);
        m_owedUs += bytes * 1000000 / rate;
        if (m_owedUs >= 1000) {
            QThread::usleep(static_cast<unsigned long>(m_owedUs));
            m_owedUs = 0;
        }
    }

    std::atomic_bool m_gated = false;
    std::atomic<qint64> m_bytesPerSecond = 0;
    mutable std::atomic_int m_opens = 0;
    mutable QSemaphore m_held;
    mutable QSemaphore m_pass;
    mutable QMutex m_mutex;
    mutable QSet<QThread*> m_openers;
    mutable QSet<QThread*> m_staters;
    QString m_gatedPath;
    mutable QMutex m_diskMutex;
    mutable qint64 m_owedUs = 0;
};

} // namespace velkar::test
