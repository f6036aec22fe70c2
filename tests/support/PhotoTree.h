#pragma once

// A folder tree of photo files for the run benchmarks: count files of size
// bytes each in a/, an empty b/ to send them to, and a program folder for
// the logs and the journal.

#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "core/StatusSink.h"
#include "sorting/MoveCopyRun.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>

namespace velkar::bench {

struct PhotoTree {
    QTemporaryDir tmp;
    QString a = tmp.filePath(QStringLiteral("a")) + QLatin1Char('/');
    QString b = tmp.filePath(QStringLiteral("b")) + QLatin1Char('/');
    QString program = tmp.filePath(QStringLiteral("prog")) + QLatin1Char('/');
    QStringList names;
    QByteArray bytes;

    PhotoTree(int count, int size) : bytes(size, 'x') {
        for (const QString& folder : {a, b, program})
            QDir().mkpath(folder);
        names.reserve(count);
        for (int i = 0; i < count; ++i)
            names << QStringLiteral("IMG_%1.JPG").arg(i, 5, 10, QLatin1Char('0'));
        makeSources();
    }

    // Writes every file of a/ that is not there (any more).
    void makeSources() const {
        for (const QString& n : names) {
            QFile f(a + n);
            if (!f.exists() && (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()))
                std::abort();
        }
    }

    // Every file's path in folder.
    QStringList files(const QString& folder) const {
        QStringList paths;
        paths.reserve(names.size());
        for (const QString& n : names)
            paths << folder + n;
        return paths;
    }

    // A job with every file of from assigned to to.
    void fillJob(JobModel& job, const QString& from, const QString& to) const {
        job.replaceFiles(files(from));
        for (int i = 0; i < names.size(); ++i)
            job.setAssignment(i, to);
    }

    // Removes every file of the tree from folder.
    void clear(const QString& folder) const {
        for (const QString& n : names)
            QFile::remove(folder + n);
    }

    // The run of job in mode, on the system's file layer, as the window
    // would start it but without saving a data file.
    MoveCopyResult run(JobModel& job, TransferMode mode) const {
        MemoryStatusSink status;
        SystemFileOps ops;
        MoveCopyRun run(job, ProgramPaths(program, QStringLiteral("velkar")), status, ops,
                        [](const QString&) {});
        return run.run(mode);
    }
};

} // namespace velkar::bench
