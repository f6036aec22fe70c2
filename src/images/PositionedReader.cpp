/*
 * Reads n bytes at an offset. On Unix, when the device is a file device, it uses the descriptor
 * with pread, which leaves the descriptor's offset alone. Otherwise it seeks the device and reads.
 * Both loop until n bytes arrive or the file ends, and throw IOError on failure.
 */
#include "images/PositionedReader.h"

#include "util/Errors.h"

#include <QFileDevice>
#include <QIODevice>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace velkar {

PositionedReader::PositionedReader(QIODevice& device, const QString& path)
    : m_device(device), m_path(path) {
#ifdef Q_OS_UNIX
    if (auto* file = qobject_cast<QFileDevice*>(&device))
        m_fd = file->handle();
#endif
}

qint64 PositionedReader::readAt(qint64 pos, char* out, qint64 n) {
    qint64 got = 0;
#ifdef Q_OS_UNIX
    if (m_fd >= 0) {
        while (got < n) {
            const ssize_t r = ::pread(m_fd, out + got, size_t(n - got), off_t(pos + got));
            // A signal that interrupts pread retries the same range instead of failing.
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                throw IOError(m_path, QString::fromLocal8Bit(std::strerror(errno)));
            // Zero means the file ended, so the shorter count goes back to the caller.
            if (r == 0)
                break;
            got += r;
        }
        return got;
    }
#endif
    if (!m_device.seek(pos))
        throw IOError(m_path, m_device.errorString());
    while (got < n) {
        const qint64 r = m_device.read(out + got, n - got);
        if (r < 0)
            throw IOError(m_path, m_device.errorString());
        if (r == 0)
            break;
        got += r;
    }
    return got;
}

} // namespace velkar
