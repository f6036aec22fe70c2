#pragma once

// Small file fixtures for tests: files and folders made in a temporary
// folder that is removed again even when a test took its write permission.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtGlobal>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace velkar::test {

// Writes content to path byte for byte, making its folder first.
inline void makeFile(const QString& path, const QByteArray& content = QByteArray()) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write fixture %s", qPrintable(path));
}

// The same, the file then given modified as its modification time.
inline void makeFile(const QString& path, const QByteArray& content, const QDateTime& modified) {
    makeFile(path, content);
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) ||
        !f.setFileTime(modified, QFileDevice::FileModificationTime))
        qFatal("cannot set the time of fixture %s", qPrintable(path));
}

inline void makeDir(const QString& path) {
    if (!QDir().mkpath(path))
        qFatal("cannot make fixture folder %s", qPrintable(path));
}

// The content of a file, or "<missing>" when it cannot be read.
inline QByteArray contentOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

inline QSet<QString> toSet(const QStringList& list) {
    return QSet<QString>(list.begin(), list.end());
}

// A temporary folder for one test function: make it in init(), drop it in
// cleanup().
class TempTree {
public:
    bool make() {
        m_tmp = std::make_unique<QTemporaryDir>();
        m_root = m_tmp->path() + QLatin1Char('/');
        return m_tmp->isValid();
    }
    void drop() {
#ifdef Q_OS_UNIX
        // Restore write permission so the temporary folder can be removed.
        QDirIterator it(m_tmp->path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            ::chmod(QFile::encodeName(it.next()).constData(), 0755);
#endif
        m_tmp.reset();
    }
    // root() with a trailing separator, and a path below it.
    QString root() const {
        return m_root;
    }
    QString at(const QString& rel) const {
        return m_root + rel;
    }

private:
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_root;
};

} // namespace velkar::test
