#pragma once

// A folder made read-only for the superuser too, who writes into any folder
// whatever its permissions: the folder is bound over itself and the binding
// made read-only, as a write-protected card would be; the binding goes when
// the object does. Only the superuser may mount: as another user, ok() is
// false and the caller takes away the folder's write permission instead,
// which stops such a user. Linux only.

#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velkar::test {

class ReadOnlyMount {
public:
    explicit ReadOnlyMount(const QString& folder) : m_folder(QFile::encodeName(folder)) {
        if (::geteuid() != 0) {
            m_why = QStringLiteral("only the superuser mounts");
            return;
        }
        const char* path = m_folder.constData();
        if (::mount(path, path, nullptr, MS_BIND, nullptr) != 0) {
            m_why = QStringLiteral("cannot bind the folder: ") +
                    QString::fromLocal8Bit(strerror(errno));
            return;
        }
        m_mounted = true;
        if (::mount(nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            m_why = QStringLiteral("cannot make the binding read-only: ") +
                    QString::fromLocal8Bit(strerror(errno));
            unmount();
        }
    }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
    ~ReadOnlyMount() { unmount(); }

    // Whether the folder is now read-only; why() says why not.
    bool ok() const { return m_mounted; }
    const QString& why() const { return m_why; }

private:
    void unmount() {
        // A file still open below the folder keeps it busy: it is then
        // detached now and unmounted once the file closes.
        if (m_mounted && (::umount2(m_folder.constData(), 0) == 0 ||
                          ::umount2(m_folder.constData(), MNT_DETACH) == 0))
            m_mounted = false;
    }

    QByteArray m_folder;
    bool m_mounted = false;
    QString m_why;
};

} // namespace velkar::test
