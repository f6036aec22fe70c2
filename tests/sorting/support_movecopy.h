#pragma once

// Fixtures for the move and copy tests: files with known bytes, a status
// sink that keeps every message, and a check that a file system write
// really fails in a folder made read-only (it does not for root).

#include "core/StatusSink.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

namespace velkar::test {

// Bytes that differ from file to file, so that a file that ended up under
// another file's name, or with part of its content, is noticed.
inline QByteArray contentFor(int seed, int size = 256) {
    QRandomGenerator gen(quint32(seed) * 7919u + 1u);
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(gen.bounded(256));
    return bytes;
}

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The content of the file at path; a null array when there is none.
inline QByteArray readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = f.readAll();
    if (bytes.isNull())
        bytes = QByteArray(""); // an empty file is not a missing one
    return bytes;
}

// Any directory entry, dangling symbolic links included.
inline bool entryExists(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// base/name/ made as a folder; returned with its trailing separator.
inline QString makeFolder(const QString& base, const QString& name) {
    QDir(base).mkpath(name);
    return QDir(base).filePath(name) + QLatin1Char('/');
}

// Entries of a folder, hidden ones included.
inline QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Whether the permission bits of folder are ignored for us (root, or a
// process with CAP_DAC_OVERRIDE): then chmod cannot make a write fail.
inline bool permissionsIgnored(const QString& folder) {
    const QString probe = QDir(folder).filePath(QStringLiteral("probe-ro"));
    QDir().mkpath(probe);
    QFile::setPermissions(probe, QFile::ReadOwner | QFile::ExeOwner);
    const QString file = probe + QStringLiteral("/x");
    const bool ignored = writeBytes(file, "x");
    QFile::remove(file);
    QFile::setPermissions(probe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().rmdir(probe);
    return ignored;
}

// Keeps every text written to the message panel, in order.
class RecordingStatusSink : public MemoryStatusSink {
public:
    void setPanelText(Panel panel, const QString& text) override {
        if (panel == MessagePanel)
            messages << text;
        MemoryStatusSink::setPanelText(panel, text);
    }
    QStringList messages;
};

} // namespace velkar::test
