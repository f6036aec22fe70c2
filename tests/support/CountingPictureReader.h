#pragma once

// A picture file reader that reads the files as they are and counts the
// bytes read through it: the readers that must not read a file whole are
// measured with it. Put in force for its lifetime.

#include "images/PictureFileReader.h"

#include <QIODevice>

#include <atomic>
#include <memory>

namespace velkar::test {

class CountingPictureReader : public PictureFileReader {
public:
    CountingPictureReader() { PictureFileReader::setCurrent(this); }
    ~CountingPictureReader() override { PictureFileReader::setCurrent(nullptr); }

    std::unique_ptr<QIODevice> open(const QString& path) const override {
        auto device = std::make_unique<Device>(PictureFileReader::open(path), m_bytesRead);
        device->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        return device;
    }
    qint64 bytesRead() const { return m_bytesRead; }

private:
    class Device : public QIODevice {
    public:
        Device(std::unique_ptr<QIODevice> file, std::atomic<qint64>& count)
            : m_file(std::move(file)), m_count(count) {}
        qint64 size() const override { return m_file->size(); }
        bool seek(qint64 pos) override { return QIODevice::seek(pos) && m_file->seek(pos); }

    protected:
        qint64 readData(char* data, qint64 max) override {
            const qint64 got = m_file->read(data, max);
            m_count += qMax<qint64>(0, got);
            return got;
        }
        qint64 writeData(const char*, qint64) override { return -1; }

    private:
        std::unique_ptr<QIODevice> m_file;
        std::atomic<qint64>& m_count;
    };
    mutable std::atomic<qint64> m_bytesRead{0};
};

} // namespace velkar::test
