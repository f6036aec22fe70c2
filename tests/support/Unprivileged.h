#pragma once

// The superuser reads and writes any file whatever its permissions, so a
// test of a file the user may not read proves nothing when it runs as root,
// as CI does. While an Unprivileged lives, the whole process (every thread:
// glibc changes the IDs of all of them) acts as the user nobody, for whom
// the permissions hold; running as any other user it does nothing, since
// the permissions hold already. The test's folder is opened to nobody, so
// that the test's own files stay within its reach.

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velkar::test {

class Unprivileged {
public:
    // needed false leaves the rights as they are, for the cases of a table
    // that do not test permissions.
    explicit Unprivileged(const QString& folder, bool needed = true)
        : m_folder(QFile::encodeName(folder)) {
        if (!needed || ::geteuid() != 0)
            return;
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr) {
            m_why = QStringLiteral("running as root, and there is no user nobody to run as");
            return;
        }
        struct stat st;
        if (::stat(m_folder.constData(), &st) != 0 || ::chmod(m_folder.constData(), 0777) != 0) {
            m_why = QStringLiteral("cannot open the test's folder to another user");
            return;
        }
        m_oldMode = st.st_mode & 07777;
        if (::setegid(nobody->pw_gid) != 0 || ::seteuid(nobody->pw_uid) != 0) {
            restore();
            m_why = QStringLiteral("running as root, and cannot act as the user nobody");
            return;
        }
        m_switched = true;
        // The folders above the test's may keep nobody out (a TMPDIR in
        // root's home): then the test could not reach its files at all.
        const int fd = ::open(m_folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            restore();
            m_why = QStringLiteral("running as root, and the user nobody cannot reach the "
                                   "test's folder");
            return;
        }
        ::close(fd);
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;
    ~Unprivileged() { restore(); }

    // False when the process runs as root and could not leave its rights;
    // why() then says why, for the test to skip with.
    bool ok() const { return m_why.isEmpty(); }
    const QString& why() const { return m_why; }

private:
    void restore() {
        if (m_switched) {
            // The saved user ID is still root's: the way back is open.
            if (::seteuid(0) != 0 || ::setegid(0) != 0)
                qFatal("cannot return to the superuser");
            m_switched = false;
        }
        if (m_oldMode != 0) {
            ::chmod(m_folder.constData(), m_oldMode);
            m_oldMode = 0;
        }
    }

    QByteArray m_folder;
    mode_t m_oldMode = 0;
    bool m_switched = false;
    QString m_why;
};

} // namespace velkar::test
