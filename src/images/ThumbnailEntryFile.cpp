#include "images/ThumbnailEntryFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velkar {

#ifndef Q_OS_WIN

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now and says whether the close succeeded.
    bool close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

std::optional<QByteArray> ThumbnailEntryFile::read(const QString& path, qint64 limit) {
    // O_NONBLOCK: opening a named pipe would otherwise wait for a writer
    // that never comes; on a regular file it changes nothing.
    const Descriptor fd(::open(QFile::encodeName(path).constData(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit)
        return std::nullopt;
    QByteArray data(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd.get(), data.data() + got, size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break; // cut short meanwhile
        got += n;
    }
    data.truncate(got);
    return data;
}

bool ThumbnailEntryFile::replace(const QString& path, const QByteArray& data) {
    const QString folder = QFileInfo(path).path();
    // A name nobody else uses, made with O_EXCL so that an existing file or
    // link of that name is never opened; tried again on the rare clash.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString temporary = folder + QStringLiteral("/.velkar-") +
                                  QString::number(QRandomGenerator::global()->generate64(), 36) +
                                  QStringLiteral(".tmp");
        const QByteArray name = QFile::encodeName(temporary);
        Descriptor fd(::open(name.constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                             0600));
        if (fd.get() < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // No fsync: a thumbnail lost in a crash is only made again, and the
        // wait for the disk would fall on every thumbnail a view shows.
        const bool written = writeAll(fd.get(), data.constData(), data.size());
        if (!fd.close() || !written ||
            ::rename(name.constData(), QFile::encodeName(path).constData()) != 0) {
            ::unlink(name.constData());
            return false;
        }
        return true;
    }
    return false;
}

bool ThumbnailEntryFile::remove(const QString& path) {
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}

#else

// Windows has no named pipes in a folder and links only for those who may
// make them: Qt's own files serve.
std::optional<QByteArray> ThumbnailEntryFile::read(const QString& path, qint64 limit) {
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.size() > limit)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(limit);
}

bool ThumbnailEntryFile::replace(const QString& path, const QByteArray& data) {
    QFile::remove(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return false;
    return file.commit();
}

bool ThumbnailEntryFile::remove(const QString& path) {
    return QFile::remove(path) || !QFileInfo::exists(path);
}

#endif

} // namespace velkar
