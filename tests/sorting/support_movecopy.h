#pragma once

// Fixtures for the move and copy tests: files with known bytes, a status
// sink that keeps every message, and a check that a file system write
// really fails in a folder made read-only (it does not for root).

#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "core/StatusSink.h"
#include "sorting/MoveCopyRun.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace velkar::test {

// Bytes that differ from file to file, so that a file that ended up under
// another file's name, or with part of its content, is noticed.
inline QByteArray contentFor(int seed, int size = 256) {
    QRandomGenerator gen(quint32(seed) * 7919u + 1u);
    QList<quint32> words((size + 3) / 4);
    gen.fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char*>(words.constData()), size);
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

// The logs in the program folder: every entry but the run journals.
inline QStringList logsIn(const QString& folder) {
    QStringList names = folderEntries(folder);
    names.removeAll(runJournalName());
    names.removeAll(undoJournalName());
    return names;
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
        if (panel == Panel::Message)
            messages << text;
        MemoryStatusSink::setPanelText(panel, text);
    }
    QStringList messages;
};

// A job with a source folder, a destination folder and a program folder
// for the logs, and a run on it that records what it asks of the window.
struct MoveCopyFixture {
    QTemporaryDir tmp;
    QString program; // the program folder, where the logs go
    QString in;      // source folder
    QString out;     // destination folder
    JobModel job;
    RecordingStatusSink status;
    QStringList saves;             // data file paths saved, in order
    QList<QStringList> savedFiles; // the job's file list at each save
    QList<int> positions;          // what the position step was given
    std::function<void(const QString&)> saveHook;

    MoveCopyFixture() {
        program = makeFolder(tmp.path(), QStringLiteral("prog"));
        in = makeFolder(tmp.path(), QStringLiteral("in"));
        out = makeFolder(tmp.path(), QStringLiteral("out"));
    }

    // Files as (path, assigned folder) pairs; file i gets contentFor(i, size)
    // unless it exists already.
    void setJob(const QList<std::pair<QString, QString>>& entries, int size = 256) {
        QStringList files;
        for (const auto& e : entries)
            files << e.first;
        job.replaceFiles(files);
        for (int i = 0; i < entries.size(); ++i) {
            job.setAssignment(i, entries[i].second);
            if (!entryExists(entries[i].first))
                QVERIFY(writeBytes(entries[i].first, contentFor(i, size)));
        }
    }

    MoveCopyResult run(TransferMode mode, FileOps* ops = nullptr) {
        SystemFileOps system;
        MoveCopyRun run(
            job, ProgramPaths(program, QStringLiteral("velkar")), status, ops ? *ops : system,
            [this](const QString& path) {
                saves << path;
                savedFiles << job.files();
                if (saveHook)
                    saveHook(path);
            },
            [this](int index) {
                positions << index;
                status.showMessage(QStringLiteral("picture text"));
                job.setCurrentIndex(index);
            });
        return run.run(mode);
    }

    QString log(const QString& name) const { return program + name; }
    void writeStaleLogs() const {
        for (const QString& name : {existsLogName(), movedLogName(), copiedLogName()})
            QVERIFY(writeBytes(log(name), "old\r\n"));
    }
};

} // namespace velkar::test
