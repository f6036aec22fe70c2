#pragma once

// A full disk for tests: while a FileSizeLimit lives, a write that would make
// any file of this process larger than the limit fails with EFBIG, in the
// middle of the write, as a full disk would. SIGXFSZ, which would end the
// process, is ignored meanwhile. Unlike permissions the limit stops the
// superuser too. Only on POSIX systems; elsewhere active() is false.

#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace velkar::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes) {
#ifdef Q_OS_UNIX
        if (::getrlimit(RLIMIT_FSIZE, &m_previous) != 0)
            return;
        struct rlimit limited = m_previous;
        limited.rlim_cur = rlim_t(bytes);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        m_active = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
        if (!m_active)
            std::signal(SIGXFSZ, m_previousHandler);
#else
        Q_UNUSED(bytes);
#endif
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() {
        lift();
    }

    bool active() const {
        return m_active;
    }

    // What the system says about a write past the limit, as Qt and the
    // file layer pass it on.
    static QString reason() {
        return QString::fromLocal8Bit(std::strerror(EFBIG));
    }

    // Ends the limit before the end of the scope, e.g. to check the files.
    void lift() {
#ifdef Q_OS_UNIX
        if (!m_active)
            return;
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
        m_active = false;
#endif
    }

private:
    bool m_active = false;
#ifdef Q_OS_UNIX
    struct rlimit m_previous {};
    void (*m_previousHandler)(int) = SIG_DFL;
#endif
};

} // namespace velkar::test
