#pragma once

// The folder of a data file test, made afresh for every test case: the
// pictures a data file lists under in/, the program folder prog/, and a job
// filled before a load, which the load replaces or, failing, leaves alone.

#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "support/FileFixtures.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace velkar::test {

class DataFileFolder {
protected:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString at(const QString& relative) const { return m_dir->filePath(relative); }
    // Image file n of a fixture: in/f<n>.jpg.
    QString fixtureFile(int n) const { return at(QStringLiteral("in/f%1.jpg").arg(n)); }
    ProgramPaths programPaths() const {
        return ProgramPaths(at(QStringLiteral("prog")), QStringLiteral("velkar"));
    }
    QStringList touchAll(const QStringList& relative) {
        QStringList paths;
        for (const QString& r : relative) {
            paths.append(at(QStringLiteral("in/") + r));
            makeFile(paths.last());
        }
        return paths;
    }
    // A job with one file, one destination, a data file name and auto-save
    // on, so that a test sees what of it a load changed.
    void fillJob(JobModel& job) {
        const QString kept = at(QStringLiteral("kept.jpg"));
        makeFile(kept);
        job.setFiles({kept}, {QStringLiteral("/old/")}, 0);
        job.setDestinations({QStringLiteral("Old")}, {QStringLiteral("/old/")});
        job.setDataFileName(at(QStringLiteral("previous.kvx")));
        job.setAutoSaveEnabled(true);
    }
};

} // namespace velkar::test
